// The category graph of a list column.
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QProgressDialog>
#include <memory>

#include "listext/list_ext_class.h"
#include "listext/list_graph.h"
#include "listext/list_graph_window.h"
#include "listext/preferences_window.h"
#include "platform/runtime/message_service.h"
#include "platform/ui/browse_manager.h"

namespace ql {

namespace {

// Records counted between two looks at the keyboard.
constexpr int64_t kGraphKeyCheck = 50;

// Notes an Esc pressed while the graph's records are read.
class EscapeWatcher : public QObject {
  public:
    // Set by the filter and cleared by Graph before it asks the user, so each Esc leads to one
    // question.
    bool pressed = false;

  protected:
    // Installed on the whole application, so it sees Esc in any window while Graph pumps events;
    // returning true swallows the key.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            pressed = true;
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

// Drops only leading spaces and keeps at most 100 characters, e.g. '   Smith  ' becomes 'Smith  ';
// trailing spaces stay, and the progress title trims them only for display.
QString ListExtClass::FormatValue(const Record& record, const ListColumn& column) const {
    QString text = PictureText(record, column);
    qsizetype start = 0;
    while (start < text.size() && text[start] == u' ') {
        ++start;
    }
    return text.mid(start, 100);
}

// Counts the distinct formatted values of the current column over the view's records and opens a
// graph window of them; the records are read on the GUI thread, pumping events now and then so Esc
// and the progress dialog stay live.
void ListExtClass::Graph() {
    const ListColumn* row = ShownRow(currentCol_);
    if (row == nullptr) {
        return;
    }
    const ListColumn column = *row;
    const QString description = ColumnName(column);
    const QString title = QString::fromLatin1(kListExtTitle);
    // PrepareViewWalk sets the record count behind the percentage; a false return ends the graph
    // before any dialog opens.
    int64_t total = 1;
    if (!PrepareViewWalk(total)) {
        return;
    }
    const QString filterText = FilterText();

    const std::unique_ptr<QProgressDialog> shown =
        OpenProgress(QStringLiteral("listGraphProgress"), Qt::ApplicationModal);
    QProgressDialog& progress = *shown;
    EscapeWatcher escape;
    // The filter goes in before events are first pumped so an early Esc is not lost.
    qApp->installEventFilter(&escape);
    QCoreApplication::processEvents();
    QApplication::setOverrideCursor(Qt::WaitCursor);

    GraphCategories categories;
    bool abandoned = false;
    bool quit = false;
    const bool ok = WalkView([&](const Record& record) {
        // Rows() is 0 before the first add, so events are pumped on the first record and then
        // after every 50.
        if (categories.Rows() % kGraphKeyCheck == 0) {
            QCoreApplication::processEvents();
        }
        // The busy cursor is lifted while the question shows; a No answer goes on reading, and a
        // later Esc asks again.
        if (escape.pressed) {
            escape.pressed = false;
            QApplication::beep();
            QApplication::restoreOverrideCursor();
            const MessageButton answer =
                Messages().Show(title,
                                QStringLiteral("Are you sure you want to quit this Graphing "
                                               "Procedure?"),
                                MessageIcon::Exclamation, MessageButtons::YesNo, MessageButton::No);
            QApplication::setOverrideCursor(Qt::WaitCursor);
            if (answer == MessageButton::Yes) {
                quit = true;
                return false;
            }
        }
        const QString value = FormatValue(record, column);
        categories.Add(value);
        // Capped at 100 in case more records are read than were counted, e.g. 150 of 400 gives
        // 150*100/400 = 37.
        const int percent = int(std::min<int64_t>(100, categories.Rows() * 100 / total));
        if (percent != progress.value()) {
            progress.setValue(percent);
        }
        progress.setWindowTitle(QStringLiteral("Record=") + QString::number(categories.Rows()) +
                                QStringLiteral(" - ") + value.trimmed());
        // Checked after the add, so the walk stops on the first record that takes the count past
        // kGraphMaxCategories.
        if (categories.Size() > kGraphMaxCategories) {
            QApplication::restoreOverrideCursor();
            Messages().Show(title,
                            QStringLiteral("Too complex to graph - exceeds max number of "
                                           "categories: ") +
                                QString::number(kGraphMaxCategories) + QStringLiteral(" - '") +
                                description,
                            MessageIcon::Exclamation, MessageButtons::Ok);
            QApplication::setOverrideCursor(Qt::WaitCursor);
            abandoned = true;
            return false;
        }
        return true;
    });
    // Filter and cursor are put back before any message below, on every path out of the walk.
    qApp->removeEventFilter(&escape);
    QApplication::restoreOverrideCursor();
    // A quit empties the categories, so it never reaches a graph: either the failure message or
    // the no-categories one follows.
    if (quit) {
        categories.Clear();
    }
    if (!ok) {
        // A pass that could not read every record draws no graph that looks complete.
        progress.close();
        Messages().Show(title, QString::fromStdString(browse_->Views().view().LastError().message),
                        MessageIcon::Stop, MessageButtons::Ok);
        return;
    }
    if (abandoned) {
        progress.close();
        return;
    }
    // A graph needs at least two bars; none and one each get their own message.
    if (categories.Size() < 2) {
        Messages().Show(
            title,
            (categories.Size() == 0 ? QStringLiteral("There are no categories to Graph of '")
                                    : QStringLiteral("There is only one category to Graph of '")) +
                description + u'\'',
            MessageIcon::Exclamation, MessageButtons::Ok);
        progress.close();
        return;
    }
    progress.close();

    // The caption counts the bars drawn, not the records read.
    const QString caption = (QString::number(categories.Size()) +
                             QStringLiteral(" Categories of Field: ") + description)
                                .left(40);
    auto* graph = new GraphWindow(categories.Categories(), caption,
                                  QStringLiteral("Filter: ") + filterText.trimmed(), iniFileName_);
    graph->setObjectName(QStringLiteral("listGraph"));
    // The graph's colours and legend font are the list preferences: the preferences window
    // opens over the graph, which draws itself again when it closes.
    graph->SetPreferencesRunner([this, graph](std::function<void()> closed) {
        (new PreferencesWindow(iniFileName_))->Run(graph, [closed = std::move(closed)](int) {
            closed();
        });
    });
    graph->Run(window_, {});
}

}  // namespace ql
