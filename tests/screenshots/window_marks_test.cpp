// Every window of both programs, as it opens: no two of its controls answer the same Alt+letter,
// so a keyboard mark always does what it says instead of only moving the focus.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <map>

#include "platform/runtime/ini_file_manager.h"
#include "platform/ui/window_manager.h"
#include "window_gallery.h"

namespace ql {
namespace {

// Alt+letter keys a window's list takes for itself while it has the focus.
const std::map<QString, QStringList> kListKeys = {
    {QStringLiteral("BrowsePasswords"), {QStringLiteral("Alt+M"), QStringLiteral("Alt+R")}},
};

QString Describe(const QWidget& w) {
    return w.objectName().isEmpty() ? QString::fromLatin1(w.metaObject()->className())
                                    : w.objectName();
}

// The marks of the window's shown controls, each with the controls that carry it: buttons,
// labels that lead to a control, group titles, tabs and the menu bar's menus.
std::map<QString, QStringList> Marks(QWidget& window) {
    std::map<QString, QStringList> marks;
    auto add = [&marks](const QString& text, const QString& who) {
        const QString mark = QKeySequence::mnemonic(text).toString();
        if (!mark.isEmpty()) {
            marks[mark] << who + " \"" + text + "\"";
        }
    };
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (w->window() != &window || !w->isVisibleTo(&window)) {
            continue;
        }
        if (const auto* button = qobject_cast<QAbstractButton*>(w)) {
            add(button->text(), Describe(*w));
        } else if (const auto* label = qobject_cast<QLabel*>(w);
                   label != nullptr && label->buddy() != nullptr) {
            add(label->text(), Describe(*w));
        } else if (const auto* group = qobject_cast<QGroupBox*>(w)) {
            add(group->title(), Describe(*w));
        } else if (const auto* tabs = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < tabs->count(); ++i) {
                add(tabs->tabText(i), Describe(*w));
            }
        } else if (const auto* bar = qobject_cast<QMenuBar*>(w)) {
            for (const QAction* menu : bar->actions()) {
                add(menu->text(), Describe(*w));
            }
        }
    }
    return marks;
}

TEST(WindowMarks, NoTwoControlsOfAWindowShareAKeyboardMark) {
    QTemporaryDir scratch;
    GlobalIniManager().Initialize(scratch.filePath("POSITION.INI"));
    WindowGallery gallery;
    gallery.ShowEach(QDir(scratch.path()), [](const Shot& shot, QWidget* window) {
        SCOPED_TRACE(shot.name);
        ASSERT_NE(window, nullptr);
        std::map<QString, QStringList> marks = Marks(*window);
        if (const auto keys = kListKeys.find(QString::fromLatin1(shot.name));
            keys != kListKeys.end()) {
            for (const QString& key : keys->second) {
                marks[key] << QStringLiteral("the list's key");
            }
        }
        QStringList clashes;
        for (const auto& [mark, owners] : marks) {
            if (owners.size() > 1) {
                clashes << mark + ": " + owners.join(QStringLiteral(", "));
            }
        }
        EXPECT_EQ(clashes.join('\n').toStdString(), "");
    });
    GlobalIniManager().Shutdown();
}

}  // namespace
}  // namespace ql
