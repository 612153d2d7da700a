#include "passwords/select_keys.h"

#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QPushButton>
#include <QVBoxLayout>

#include "passwords/send/key_names.h"
#include "platform/runtime/message_service.h"
#include "platform/ui/text_file_viewer.h"
#include "platform/ui/window_resizer.h"

namespace ql {

QString KeyCodesPath() {
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QString::fromLatin1(kKeyCodesFileName));
}

SelectKeysWindow::SelectKeysWindow(QString fileName, QWidget* parent)
    : WindowManager(QStringLiteral("SelectKeys"), parent), fileName_(std::move(fileName)) {}

int SelectKeysWindow::Initialize() {
    if (const int level = WindowManager::Initialize(); level != 0) {
        return level;
    }
    setWindowTitle(tr("List of Key Abbreviations"));
    auto* layout = new QVBoxLayout(this);
    viewer_ = new TextFileViewer(this);
    viewer_->setObjectName(QStringLiteral("viewer"));
    layout->addWidget(viewer_, 1);
    auto* buttons = new QHBoxLayout;
    print_ = new QPushButton(tr("&Print..."), this);
    print_->setObjectName(QStringLiteral("printButton"));
    search_ = new QPushButton(tr("&Search..."), this);
    search_->setObjectName(QStringLiteral("searchButton"));
    auto* close = new QPushButton(tr("&Close"), this);
    close->setObjectName(QStringLiteral("closeButton"));
    buttons->addWidget(print_);
    buttons->addWidget(search_);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    SetCloseButton(close, kRequestCancelled);
    print_->setEnabled(false);
    search_->setEnabled(false);

    hotKey_.Init(*this, 116);
    WindowResizer resizer;
    resizer.Init(*this, QSize(328, 166));
    if (!viewer_->Load(fileName_)) {
        return 3;
    }
    print_->setEnabled(true);
    search_->setEnabled(true);
    return 0;
}

void SelectKeysWindow::HandleAcceptedControl(QWidget* control) {
    if (control == print_) {
        viewer_->PrintWithDialog();
    } else if (control == search_) {
        Search();
    } else {
        WindowManager::HandleAcceptedControl(control);
    }
}

void SelectKeysWindow::Search() {
    bool ok = false;
    const QString text = QInputDialog::getText(this, tr("Search"), tr("Search for:"),
                                               QLineEdit::Normal, lastSearch_, &ok);
    if (!ok || text.isEmpty()) {
        return;
    }
    lastSearch_ = text;
    if (!viewer_->Find(text)) {
        Messages().Show(tr("Search"), tr("Not found: ") + text, MessageIcon::Information,
                        MessageButtons::Ok);
    }
}

bool SelectKeysWindow::HandleFieldEvent(QWidget* control, QEvent* event) {
    return hotKey_.TakeEvent(control, event) || WindowManager::HandleFieldEvent(control, event);
}

int SelectKeysWindow::Shutdown() {
    hotKey_.Kill();
    return WindowManager::Shutdown();
}

SelectKeysWindow* SelectKeys(QWidget* caller, const QString& fileName) {
    auto* window = new SelectKeysWindow(fileName, caller);
    window->Run(caller, [](int) {});
    return window;
}

}  // namespace ql
