#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <map>

class QWidget;

namespace ql {

class HelpWindow;

// A program's help: pages of HTML compiled in as resources under ":/help/", a contents page,
// and the page of each window, by the window's procedure name.
struct HelpBook {
    QString title;                     // the help window's title
    QString contents;                  // the contents page, as "contents.html"
    std::map<QString, QString> pages;  // procedure name -> page
};

// The book of this program: quillock and qlmon each install their own at start.
void UseHelpBook(HelpBook book);
const HelpBook& CurrentHelpBook();

// The page of the window whose procedure is `procedureName`; the contents when it has none.
QString HelpPageOf(const QString& procedureName);
// Whether a page of that name is compiled in.
bool HelpPageExists(const QString& page);
// Where a page lives, as the help window's browser loads it.
QUrl HelpUrl(const QString& page);

// The pages reachable from the contents page through their links, contents first: what the
// help window's search looks through.
QStringList HelpBookPages();
// The targets of a page's links as written ("keys.html", "form.html#advanced"), in the order
// they appear.
QStringList HelpLinksOf(const QString& page);

// Opens the help window at `page` (the contents when empty or unknown), or brings the open
// one forward and turns it to that page. There is one help window per program.
HelpWindow* ShowHelp(const QString& page = {});
// The open help window, nullptr when none is.
HelpWindow* OpenHelpWindow();

// F1 anywhere in `window` opens the page of `procedureName` (looked up when pressed). A window
// has one help key: calling it again names another page. The window framework gives every
// window its key; plain widgets call this.
void AddHelpKey(QWidget* window, const QString& procedureName);

}  // namespace ql
