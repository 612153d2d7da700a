/*
 * Tests RequiredFieldsClass on a two-tab form. Init collects each entry that has the "required"
 * property, together with the prompt from its label. Validate finds the first such entry that is
 * empty and shows a box built from the template given to Init. SetField and RemoveField change the
 * list after Init. Each Validate test installs a ScriptedMessageService so the box is recorded
 * rather than shown.
 */
#include "core/helpers/required_fields.h"

#include <gtest/gtest.h>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/runtime/scripted_message_service.h"

namespace ql {
namespace {

// A form with a sheet of two tabs; the entry under test sits on the second tab, after
// the prompt "&Name:". The first tab holds a filled required entry.
struct Form {
    QWidget window;
    QTabWidget* sheet;
    QLineEdit* service;
    QLineEdit* name;

    // Widgets made without a parent are reparented when added to a layout, so the window deletes
    // them all with itself.
    Form() {
        auto* layout = new QVBoxLayout(&window);
        sheet = new QTabWidget(&window);
        layout->addWidget(sheet);
        auto* first = new QWidget;
        auto* firstLayout = new QFormLayout(first);
        service = new QLineEdit("Mail");
        service->setObjectName("serviceEntry");
        service->setProperty("required", true);
        firstLayout->addRow(new QLabel("&Service:"), service);
        auto* second = new QWidget;
        auto* secondLayout = new QFormLayout(second);
        name = new QLineEdit;
        name->setObjectName("nameEntry");
        name->setProperty("required", true);
        name->setProperty("fieldName", "P_:Name");
        name->setStatusTip("Name used on this service");
        name->setToolTip("The account name");
        secondLayout->addRow(new QLabel("&Name:"), name);
        sheet->addTab(first, "Service");
        sheet->addTab(second, "Name");
        // The window is shown so that visibility checks treat the entries as visible until a case
        // hides one.
        window.show();
    }
};

TEST(RequiredFields, CollectsPromptsWithoutMarks) {
    Form form;
    RequiredFieldsClass required;
    required.Init(form.window, "Missing Information", "@PROMPT must be entered.", false);
    ASSERT_EQ(required.Fields().size(), 2u);
    // Prompts lose the "&" mnemonic and the trailing colon, so "&Service:" becomes "Service".
    EXPECT_EQ(required.Fields()[0].prompt, "Service");
    const RequiredFieldsClass::Field& name = required.Fields()[1];
    EXPECT_EQ(name.control, form.name);
    EXPECT_EQ(name.prompt, "Name");
    EXPECT_EQ(name.fieldName, "P_:Name");
    // Placeholders match without regard to case: @PROMPT and @FIELD come out quoted, @MSG gives
    // the status tip and @TIP the tooltip.
    EXPECT_EQ(RequiredFieldsClass::MessageFor("@prompt / @Msg / @TIP / @field / @PROMPT", name),
              "\"Name\" / Name used on this service / The account name / \"P_:Name\" / \"Name\"");
}

TEST(RequiredFields, ValidateFindsTheFirstEmptyRequiredEntryOnTheForm) {
    struct Case {
        const char* what;
        std::function<void(Form&)> arrange;
        bool skipDisabled;
        bool refused;
    };
    // Blanks only count as empty, and a hidden entry or one on a hidden tab is skipped. A disabled
    // entry is skipped only when skipDisabled is true. The property is read again at Validate, so
    // clearing it after Init drops the entry.
    const Case cases[] = {
        {"filled", [](Form& f) { f.name->setText("tom"); }, true, false},
        {"empty on another tab", [](Form&) {}, true, true},
        {"blanks only", [](Form& f) { f.name->setText("   "); }, true, true},
        {"disabled, skipped", [](Form& f) { f.name->setEnabled(false); }, true, false},
        {"disabled, not skipped", [](Form& f) { f.name->setEnabled(false); }, false, true},
        {"hidden", [](Form& f) { f.name->hide(); }, true, false},
        {"on a hidden tab", [](Form& f) { f.sheet->setTabVisible(1, false); }, true, false},
        {"no longer required", [](Form& f) { f.name->setProperty("required", false); }, true,
         false},
    };
    for (const Case& c : cases) {
        Form form;
        RequiredFieldsClass required;
        required.Init(form.window, "Missing Information", "@PROMPT must be entered.", false);
        c.arrange(form);
        ScriptedMessageService messages;
        ScopedMessageService scope(messages);

        // Returns the refused entry, or nullptr when every required entry is filled.
        QWidget* refused = required.Validate(c.skipDisabled);

        EXPECT_EQ(refused, c.refused ? form.name : nullptr) << c.what;
        if (c.refused) {
            ASSERT_EQ(messages.Shown().size(), 1u) << c.what;
            const MessageRequest& shown = messages.Shown()[0].request;
            EXPECT_EQ(shown.title, "Missing Information");
            EXPECT_EQ(shown.text, "\"Name\" must be entered.");
            EXPECT_EQ(shown.icon, MessageIcon::Exclamation);
            EXPECT_EQ(shown.buttons, MessageButtons::Ok);
            // The entry's tab is brought forward so the user sees what is missing.
            EXPECT_EQ(form.sheet->currentIndex(), 1) << c.what;
        } else {
            EXPECT_TRUE(messages.Shown().empty()) << c.what;
        }
    }
}

TEST(RequiredFields, SetFieldAndRemoveField) {
    Form form;
    RequiredFieldsClass required;
    required.Init(form.window, "Missing", "@PROMPT: @MSG", false);
    // The new prompt "&User name:" replaces the collected one and is cleaned to "User name".
    required.SetField(form.name, "&User name:", "Who you are", "", "P_:Name", false);
    EXPECT_EQ(required.Fields()[1].prompt, "User name");
    required.RemoveField(form.name);
    ScriptedMessageService messages;
    ScopedMessageService scope(messages);
    // Once the entry is removed, Validate returns nullptr even though it is still empty.
    EXPECT_EQ(required.Validate(true), nullptr);

    auto* extra = new QLineEdit(&form.window);
    extra->show();
    required.SetField(extra, "Extra", "x", "", "", false);
    // With false as the last argument and no "required" property, the entry is not added, so the
    // count stays at 1.
    EXPECT_EQ(required.Fields().size(), 1u);  // not queued, not added
    extra->setProperty("required", true);
    // With the property set and true as the last argument, the entry is added, and its given text
    // "needed" fills @MSG.
    required.SetField(extra, "Extra", "needed", "", "", true);
    EXPECT_EQ(required.Validate(true), extra);
    EXPECT_EQ(messages.Shown().at(0).request.text, "\"Extra\": needed");
}

}  // namespace
}  // namespace ql
