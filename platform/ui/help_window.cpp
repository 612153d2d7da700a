/*
 * Shows help pages in a text browser and searches them. Initialize builds the buttons, the search
 * entry, the hidden results list and the browser, then wires the browser's history and source
 * signals to the buttons and the title. Accepted controls come through HandleAcceptedControl. The
 * search button runs RunSearch, which fills the list from the static Search and keeps the searched
 * text in searched_. OpenResult later reads that text to find its first word on the opened page.
 */
#include "platform/ui/help_window.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/ui/help.h"

namespace ql {
namespace {

// A page's document as the browser would show it, for its title and plain text.
bool LoadPage(const QString& page, QTextDocument& document) {
    // Pages are read from the resource folder that HelpUrl points the browser at; setHtml fills in
    // the document's title and plain text.
    QFile file(QStringLiteral(":/help/") + page);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    document.setHtml(QString::fromUtf8(file.readAll()));
    return true;
}

QStringList WordsOf(const QString& text) {
    // Splits on single spaces and drops empty pieces, so "a  b" gives two words and " " gives
    // none.
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

}  // namespace

HelpWindow::HelpWindow(QWidget* parent) : WindowManager(QStringLiteral("Help"), parent) {}

int HelpWindow::Initialize() {
    // A nonzero level from the base is returned before any control is built.
    const int level = WindowManager::Initialize();
    if (level != 0) {
        return level;
    }
    setWindowFlag(Qt::WindowMinMaxButtonsHint);
    const auto button = [this](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        // No button takes Enter as an autodefault, which leaves Enter to the search button alone.
        b->setAutoDefault(false);
        return b;
    };
    contents_ = button(tr("&Contents"), "contentsButton");
    back_ = button(tr("&Back"), "backButton");
    forward_ = button(tr("&Forward"), "forwardButton");
    searchEntry_ = new QLineEdit(this);
    searchEntry_->setObjectName(QStringLiteral("searchEntry"));
    searchEntry_->setPlaceholderText(tr("Words to find"));
    const int character = searchEntry_->fontMetrics().horizontalAdvance(QLatin1Char('x'));
    // A window made small keeps room for a few words to find and for a page to be read.
    searchEntry_->setMinimumWidth(character * 16);
    searchButton_ = button(tr("&Search"), "searchButton");
    // Enter in the search entry searches.
    searchButton_->setDefault(true);

    results_ = new QListWidget(this);
    results_->setObjectName(QStringLiteral("resultsList"));
    // A long page title, or what was searched for, goes on over more lines instead of running
    // past the list's edge; the list is laid out again as the splitter changes its width.
    results_->setWordWrap(true);
    results_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    results_->setResizeMode(QListView::Adjust);
    // Room for a long word on a line of its own.
    results_->setMinimumWidth(character * 24);
    // The results list stays hidden until a search is run.
    results_->hide();
    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("pageView"));
    // Links are not handed to the system browser; they load in this browser.
    browser_->setOpenExternalLinks(false);
    browser_->document()->setDefaultStyleSheet(QStringLiteral("dt { font-weight: bold; }"));
    browser_->setMinimumSize(character * 36, browser_->fontMetrics().lineSpacing() * 10);

    auto* top = new QHBoxLayout;
    top->addWidget(contents_);
    top->addWidget(back_);
    top->addWidget(forward_);
    top->addStretch();
    top->addWidget(searchEntry_);
    top->addWidget(searchButton_);
    auto* split = new QSplitter(this);
    split->addWidget(results_);
    split->addWidget(browser_);
    // The splitter's two parts add up to the window's width of 720.
    split->setSizes({180, 540});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(split, 1);
    resize(720, 540);

    // Back and Forward start disabled and then follow the browser's history signals.
    back_->setEnabled(false);
    forward_->setEnabled(false);
    connect(browser_, &QTextBrowser::backwardAvailable, back_, &QWidget::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward_, &QWidget::setEnabled);
    connect(browser_, &QTextBrowser::sourceChanged, this, [this] { UpdateTitle(); });
    connect(results_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { OpenResult(results_->row(item)); });
    UpdateTitle();
    return 0;
}

void HelpWindow::ShowPage(const QString& page) {
    // Loading a new source emits sourceChanged, which updates the window title.
    browser_->setSource(HelpUrl(page));
}

QString HelpWindow::CurrentPage() const {
    // Only the file name is kept: "qrc:/help/options.html#advanced" gives "options.html".
    return browser_->source().fileName();
}

QStringList HelpWindow::Search(const QString& text) {
    const QStringList words = WordsOf(text);
    if (words.isEmpty()) {
        return {};
    }
    QStringList found;
    for (const QString& page : HelpBookPages()) {
        QTextDocument document;
        // A page that cannot be read is left out of the results.
        if (!LoadPage(page, document)) {
            continue;
        }
        const QString plain = document.toPlainText();
        // Each word is matched as a case-insensitive substring, so "print form" matches a page
        // holding "Printing" and "forms".
        if (std::all_of(words.begin(), words.end(), [&plain](const QString& word) {
                return plain.contains(word, Qt::CaseInsensitive);
            })) {
            found << page;
        }
    }
    return found;
}

void HelpWindow::HandleAcceptedControl(QWidget* control) {
    if (control == contents_) {
        ShowPage(CurrentHelpBook().contents);
    } else if (control == back_) {
        browser_->backward();
    } else if (control == forward_) {
        browser_->forward();
    } else if (control == searchButton_) {
        RunSearch();
    } else if (control == results_) {
        OpenResult(results_->currentRow());
    } else {
        WindowManager::HandleAcceptedControl(control);
    }
}

void HelpWindow::RunSearch() {
    // Whitespace is collapsed before the text is stored, and OpenResult later searches the page
    // for the first of these words.
    searched_ = searchEntry_->text().simplified();
    results_->clear();
    if (searched_.isEmpty()) {
        results_->hide();
        return;
    }
    const QStringList pages = Search(searched_);
    for (const QString& page : pages) {
        QTextDocument document;
        LoadPage(page, document);
        auto* item =
            new QListWidgetItem(document.metaInformation(QTextDocument::DocumentTitle), results_);
        // The page name goes in the user role, where OpenResult reads it.
        item->setData(Qt::UserRole, page);
    }
    if (pages.isEmpty()) {
        auto* item = new QListWidgetItem(tr("No page holds \"%1\".").arg(searched_), results_);
        // The no-result line has no flags and no page, so it cannot be selected and OpenResult
        // ignores it.
        item->setFlags(Qt::NoItemFlags);
    }
    results_->show();
}

void HelpWindow::OpenResult(int row) {
    QListWidgetItem* item = results_->item(row);
    // A row of -1 or one beyond the list gives a null item and so an empty page.
    const QString page = item != nullptr ? item->data(Qt::UserRole).toString() : QString();
    if (page.isEmpty()) {
        return;
    }
    ShowPage(page);
    // The cursor goes to the start so that find meets the first place on the page; only the first
    // searched word is looked for.
    browser_->moveCursor(QTextCursor::Start);
    const QStringList words = WordsOf(searched_);
    if (!words.isEmpty()) {
        browser_->find(words.first());
    }
}

void HelpWindow::UpdateTitle() {
    const QString book = CurrentHelpBook().title.isEmpty() ? tr("Help") : CurrentHelpBook().title;
    const QString page = browser_->documentTitle();
    // Example: book "Help" and page "Options" give "Help - Options"; a page titled like the book,
    // or one with no title, gives "Help".
    setWindowTitle(page.isEmpty() || page == book ? book : book + QStringLiteral(" - ") + page);
}

}  // namespace ql
