/*
 * Shows a text file as lines in a list widget and keeps the same lines in lines_, which Find, Goto
 * and Print read; the list only displays and selects. Load clears both, decodes the file with the
 * local 8-bit encoding and fills both from one split, so a row of the list is the same index in
 * lines_.
 */
#include "platform/ui/text_file_viewer.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QListWidget>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QVBoxLayout>

#include "platform/runtime/message_service.h"

namespace ql {

TextFileViewer::TextFileViewer(QWidget* parent) : QWidget(parent), list_(new QListWidget(this)) {
    list_->setObjectName(QStringLiteral("lines"));
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    list_->setFont(font);
    // Every line shows whole; a line wider than the window scrolls sideways.
    list_->setTextElideMode(Qt::ElideNone);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list_);
}

bool TextFileViewer::Load(const QString& fileName) {
    list_->clear();
    lines_.clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        Messages().Show(tr("Text File"),
                        tr("The file %1 cannot be read: %2").arg(fileName, file.errorString()),
                        MessageIcon::Stop, MessageButtons::Ok);
        return false;
    }
    const QByteArray content = file.readAll();
    // A read that fails partway is reported like a failed open, and the list and lines stay empty.
    if (file.error() != QFileDevice::NoError) {
        Messages().Show(tr("Text File"),
                        tr("The file %1 cannot be read: %2").arg(fileName, file.errorString()),
                        MessageIcon::Stop, MessageButtons::Ok);
        return false;
    }
    QString text = QString::fromLocal8Bit(content);
    // CRLF becomes LF and one trailing newline is dropped, so "a\nb\n" gives two lines rather than
    // a third empty one.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (text.endsWith(QLatin1Char('\n'))) {
        text.chop(1);
    }
    // Splitting an empty string would still yield one empty line; an empty file keeps lines_ empty
    // instead.
    if (!content.isEmpty()) {
        lines_ = text.split(QLatin1Char('\n'));
    }
    list_->addItems(lines_);
    if (!lines_.isEmpty()) {
        list_->setCurrentRow(0);
    }
    return true;
}

int TextFileViewer::CurrentLine() const {
    return list_->currentRow();
}

bool TextFileViewer::Find(const QString& text) {
    if (text.isEmpty() || lines_.isEmpty()) {
        return false;
    }
    const int count = int(lines_.size());
    // The search starts one past the current row and checks the current row last. With 5 lines and
    // row 3 it checks 4, 0, 1, 2, 3; with no selection (-1) it starts at row 0.
    const int start = CurrentLine();
    for (int step = 1; step <= count; ++step) {
        const int line = (start + step) % count;
        if (lines_[line].contains(text, Qt::CaseInsensitive)) {
            list_->setCurrentRow(line);
            list_->scrollToItem(list_->item(line));
            return true;
        }
    }
    return false;
}

void TextFileViewer::Goto(int line) {
    if (lines_.isEmpty()) {
        return;
    }
    // The line is clamped before going 0-based: Goto(0) selects row 0, and Goto(99) in a 5-line
    // file selects row 4.
    const int row = std::clamp(line, 1, int(lines_.size())) - 1;
    list_->setCurrentRow(row);
    list_->scrollToItem(list_->item(row), QAbstractItemView::PositionAtTop);
}

void TextFileViewer::Print(QPrinter& printer) const {
    QPainter painter(&printer);
    painter.setFont(list_->font());
    const QFontMetrics metrics(painter.font(), &printer);
    const QRect page = painter.viewport();
    const int lineHeight = metrics.lineSpacing();
    // At least one line goes on each page, even if the page is shorter than a line.
    const int linesPerPage = std::max(1, page.height() / lineHeight);
    for (int i = 0; i < lines_.size(); ++i) {
        if (i > 0 && i % linesPerPage == 0) {
            printer.newPage();
        }
        // The ascent puts the first baseline so the top of that line sits at the page top.
        const int y = (i % linesPerPage) * lineHeight + metrics.ascent();
        painter.drawText(0, y, lines_[i]);
    }
}

bool TextFileViewer::PrintWithDialog() {
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    Print(printer);
    return true;
}

}  // namespace ql
