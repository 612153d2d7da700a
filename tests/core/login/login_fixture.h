#pragma once

#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <string>
#include <vector>

#include "core/dictionary/dictionary_fixture.h"
#include "core/login/confirm_password.h"
#include "core/login/user_password.h"
#include "platform/runtime/ini_file_manager.h"
#include "platform/storage/view.h"
#include "support/showing.h"
#include "support/stored_user.h"
#include "support/wait_until.h"

namespace ql::testing {

// Users and their password records in a real data folder, a settings file for window
// positions and list layouts, and a shown window for the log-in windows to belong to.
class LoginFixture : public DictionaryFixture {
  protected:
    void SetUp() override {
        DictionaryFixture::SetUp();
        GlobalIniManager().Initialize(QString::fromStdString((Folder() / "POSITION.INI").string()));
        caller_.show();
    }
    void TearDown() override {
        for (QWidget* child : caller_.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            child->close();
        }
        WaitUntil([] { return false; }, 20);
        qDeleteAll(caller_.findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
        GlobalIniManager().Shutdown();
        DictionaryFixture::TearDown();
    }

    RelationManager& Users() { return Relate(DataFileId::Users); }

    // A user with the password, or without one when it is empty; the Users file is opened with
    // its related files.
    void AddUser(const std::string& name, const std::string& password = {}) {
        EXPECT_EQ(Users().OpenWithRelated(), CompletionLevel::Benign);
        StoreUser(Access(DataFileId::Users), name, password);
    }

    void AddPassword(const std::string& user, const std::string& service) {
        FileManager& passwords = Access(DataFileId::Passwords);
        Record record = passwords.NewRecord();
        passwords.ClearAndPrime(record);
        record.SetText("P_:User", user);
        record.SetText("P_:Service", service);
        ASSERT_EQ(passwords.StorePrimedRecord(record), CompletionLevel::Benign);
    }

    // Every stored record: name -> record, in name order.
    std::vector<Record> StoredUsers() {
        View view(Access(DataFileId::Users).file());
        view.SetOrderKey("U_:KEYNAME");
        std::vector<Record> rows;
        EXPECT_TRUE(view.First(1000, rows));
        return rows;
    }
    std::vector<std::string> UserNames() {
        std::vector<std::string> names;
        for (const Record& user : StoredUsers()) {
            names.push_back(user.Clipped("U_:Name"));
        }
        return names;
    }
    // The services of a user's password records.
    std::vector<std::string> ServicesOf(const std::string& user) {
        View view(Access(DataFileId::Passwords).file());
        view.SetOrderKey("P_:KEYSERVICE");
        view.SetRange("P_:KEYSERVICE", {user});
        std::vector<Record> rows;
        EXPECT_TRUE(view.First(1000, rows));
        std::vector<std::string> services;
        for (const Record& row : rows) {
            services.push_back(row.Clipped("P_:Service"));
        }
        return services;
    }

    // Types the password into the Security Check window that is showing and presses Ok.
    void ConfirmWith(const QString& typed) {
        ConfirmPassword* window = nullptr;
        ASSERT_TRUE(WaitUntil([&] {
            return (window = Showing<ConfirmPassword>(caller_)) != nullptr;
        })) << "no Security Check window";
        EXPECT_EQ(window->windowTitle(), "Security Check");
        window->findChild<QLineEdit*>("confirmPassword")->setText(typed);
        window->findChild<QPushButton*>("okButton")->click();
    }

    // Highlights the row of the user in a list of names.
    static void Highlight(QTableView* list, const QString& name) {
        ASSERT_NE(list, nullptr);
        QAbstractItemModel* model = list->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->index(row, 0).data().toString().trimmed() == name) {
                list->setCurrentIndex(model->index(row, 0));
                return;
            }
        }
        FAIL() << "no row " << name.toStdString();
    }

    // (title, text) of every message shown so far.
    std::vector<std::pair<QString, QString>> Shown() const {
        std::vector<std::pair<QString, QString>> shown;
        for (const auto& message : messages_.Shown()) {
            shown.emplace_back(message.request.title, message.request.text);
        }
        return shown;
    }

    QWidget caller_;
};

}  // namespace ql::testing
