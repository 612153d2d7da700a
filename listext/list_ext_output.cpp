// The list's output over its whole view: the walk every output shares (export, graph,
// printing) and the export to text and HTML.
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProgressDialog>
#include <QStringList>
#include <QUrl>
#include <memory>

#include "listext/list_export.h"
#include "listext/list_ext_class.h"
#include "platform/runtime/atomic_file.h"
#include "platform/runtime/message_service.h"
#include "platform/ui/browse_manager.h"
#include "platform/ui/window_manager.h"

namespace ql {

namespace {

// Records read from the view at a time.
constexpr size_t kExportPage = 200;

}  // namespace

std::unique_ptr<QProgressDialog> ListExtClass::OpenProgress(const QString& objectName,
                                                            Qt::WindowModality modality) const {
    // Nothing can be chosen in it: the window only shows how far a pass over the list has come.
    auto progress = std::make_unique<QProgressDialog>(window_);
    progress->setObjectName(objectName);
    progress->setWindowTitle(QStringLiteral("Progress..."));
    progress->setWindowModality(modality);
    progress->setCancelButton(nullptr);
    progress->setRange(0, 100);
    progress->setMinimumDuration(0);
    progress->setAutoReset(false);
    progress->setAutoClose(false);
    progress->setValue(0);
    progress->show();
    return progress;
}

// ----------------------------------------------------------------------------- export

void ListExtClass::ExportAscii() {
    Export(false);
}

void ListExtClass::ExportHtml() {
    Export(true);
}

QString ListExtClass::PictureText(const Record& record, const ListColumn& column) const {
    const std::vector<BrowseModel::Column>& columns = browse_->Model().Columns();
    if (column.qnos < 1 || column.qnos > int(columns.size())) {
        return QString();
    }
    // The value as the column's own picture shows it.
    BrowseModel::Column shown = columns[size_t(column.qnos - 1)];
    shown.picture = column.picture.toStdString();
    return browse_->Model().CellText(record, shown);
}

QString ListExtClass::ExportValue(const Record& record, const ListColumn& column) const {
    return ExportCellValue(PictureText(record, column));
}

bool ListExtClass::PrepareViewWalk(int64_t& total) {
    // The list's current order, range and filters go on the view, as a refresh puts them;
    // a view that refuses them has been reported by the browse.
    if (!browse_->ReapplySortOrder(true)) {
        return false;
    }
    total = 0;
    if (!browse_->Views().view().Count(total) || total < 1) {
        total = 1;
    }
    return true;
}

bool ListExtClass::WalkView(const std::function<bool(const Record&)>& visit) {
    View& view = browse_->Views().view();
    std::vector<Record> page;
    bool ok = view.First(kExportPage, page);
    while (ok && !page.empty()) {
        for (const Record& record : page) {
            if (!visit(record)) {
                return true;
            }
        }
        if (page.size() < kExportPage) {
            break;
        }
        const ViewPosition last = view.PositionOf(page.back());
        ok = view.After(last, kExportPage, page);
    }
    return ok;
}

void ListExtClass::Export(bool html) {
    const QString fileName = (html ? htmlFileName : asciiFileName).trimmed();
    View& view = browse_->Views().view();
    int64_t total = 0;
    if (!PrepareViewWalk(total)) {
        return;
    }
    SyncColumnsFromList(true);
    const std::vector<ListColumn> columns = shown_;

    ListExportBuilder file(html ? ListExportBuilder::Kind::Html : ListExportBuilder::Kind::Text,
                           separator, window_->windowTitle());
    if (browseHeader) {
        QStringList captions;
        for (const ListColumn& column : columns) {
            captions << column.header;
        }
        file.AddHeader(captions);
    }

    // Nothing can be chosen in the progress window and the pass cannot be cancelled: the
    // window only shows how far it has come.
    const std::unique_ptr<QProgressDialog> shown =
        OpenProgress(QStringLiteral("listExportProgress"), Qt::NonModal);
    QProgressDialog& progress = *shown;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    int64_t written = 0;
    const bool ok = WalkView([&](const Record& record) {
        ++written;
        const int percent = int(std::min<int64_t>(100, written * 100 / total));
        if (percent != progress.value()) {
            progress.setValue(percent);
            progress.repaint();
        }
        QStringList values;
        for (const ListColumn& column : columns) {
            values << ExportValue(record, column);
        }
        file.AddRow(values);
        return true;
    });
    progress.close();

    // A pass that could not read every record leaves no file that looks complete.
    if (!ok) {
        Messages().Show(QString::fromLatin1(kListExtTitle),
                        QString::fromStdString(view.LastError().message), MessageIcon::Stop,
                        MessageButtons::Ok);
        return;
    }
    QString error;
    if (!WriteFileAtomically(fileName, file.Finish(), &error)) {
        Messages().Show(QString::fromLatin1(kListExtTitle),
                        QStringLiteral("Cannot write ") + fileName + u'|' + error,
                        MessageIcon::Stop, MessageButtons::Ok);
        return;
    }
    // Told as Start URL tells it: what could not be opened, where it is, and why.
    const QString place = QFileInfo(fileName).absoluteFilePath();
    if (shellExecute && !QDesktopServices::openUrl(QUrl::fromLocalFile(place))) {
        Messages().Show(QString::fromLatin1(kListExtTitle),
                        QStringLiteral("Nothing could open this address:|") + place +
                            QStringLiteral("|No program that opens this kind of file could be "
                                           "started. The file is written and stays there; "
                                           "install a program for it and the desktop's opener "
                                           "(xdg-open, in xdg-utils) to have it opened."),
                        MessageIcon::Exclamation, MessageButtons::Ok);
    }
}

}  // namespace ql
