#include "platform/ui/help.h"

#include <QApplication>
#include <QFile>
#include <QKeySequence>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QShortcut>
#include <QWidget>
#include <utility>

#include "platform/ui/help_window.h"

namespace ql {
namespace {

HelpBook& Book() {
    static HelpBook book;
    return book;
}

QPointer<HelpWindow>& Window() {
    static QPointer<HelpWindow> window;
    return window;
}

QString ResourcePath(const QString& page) {
    return QStringLiteral(":/help/") + page;
}

}  // namespace

void UseHelpBook(HelpBook book) {
    Book() = std::move(book);
}

const HelpBook& CurrentHelpBook() {
    return Book();
}

QString HelpPageOf(const QString& procedureName) {
    const auto it = Book().pages.find(procedureName);
    return it != Book().pages.end() ? it->second : Book().contents;
}

bool HelpPageExists(const QString& page) {
    return !page.isEmpty() && !page.contains(QLatin1Char('/')) && QFile::exists(ResourcePath(page));
}

QUrl HelpUrl(const QString& page) {
    return QUrl(QStringLiteral("qrc:/help/") + page);
}

QStringList HelpLinksOf(const QString& page) {
    QFile file(ResourcePath(page));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    static const QRegularExpression href(QStringLiteral(R"re(href\s*=\s*"([^"]*)")re"),
                                         QRegularExpression::CaseInsensitiveOption);
    QStringList links;
    const QString text = QString::fromUtf8(file.readAll());
    for (const QRegularExpressionMatch& m : href.globalMatch(text)) {
        links << m.captured(1);
    }
    return links;
}

QStringList HelpBookPages() {
    QStringList pages;
    QSet<QString> seen;
    const auto visit = [&](const QString& page) {
        if (HelpPageExists(page) && !seen.contains(page)) {
            seen.insert(page);
            pages << page;
        }
    };
    visit(Book().contents);
    for (qsizetype i = 0; i < pages.size(); ++i) {
        for (const QString& link : HelpLinksOf(pages[i])) {
            visit(link.section(QLatin1Char('#'), 0, 0));
        }
    }
    return pages;
}

HelpWindow* ShowHelp(const QString& page) {
    const QString shown = HelpPageExists(page) ? page : Book().contents;
    QPointer<HelpWindow>& window = Window();
    // Opened from a window that stays on top (the monitor's), the help stays on top too, or it
    // would open under that window. A help window of the other kind is replaced: a change of
    // its flags would hide it, and hiding ends a window.
    const QWidget* from = QApplication::activeWindow();
    const bool fromOther = from != nullptr && from != window;
    const bool onTop = fromOther && from->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    if (window && window->Opened() && fromOther &&
        window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != onTop) {
        window->close();
    }
    // A help window that is closing is replaced, not brought back.
    if (!window || !window->Opened()) {
        auto* opened = new HelpWindow;
        opened->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
        if (!opened->Start()) {
            return nullptr;
        }
        window = opened;
    }
    window->ShowPage(shown);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

HelpWindow* OpenHelpWindow() {
    return Window();
}

void AddHelpKey(QWidget* window, const QString& procedureName) {
    // Two shortcuts for one key in one window make the key ambiguous, and Qt then fires
    // neither: a window that has its help key already only changes its page.
    static const QString kName = QStringLiteral("helpKey");
    static const char* const kProcedure = "procedureName";
    auto* key = window->findChild<QShortcut*>(kName, Qt::FindDirectChildrenOnly);
    if (key == nullptr) {
        key = new QShortcut(QKeySequence::HelpContents, window);
        key->setObjectName(kName);
        key->setContext(Qt::WindowShortcut);
        QObject::connect(key, &QShortcut::activated, window,
                         [key] { ShowHelp(HelpPageOf(key->property(kProcedure).toString())); });
    }
    key->setProperty(kProcedure, procedureName);
}

}  // namespace ql
