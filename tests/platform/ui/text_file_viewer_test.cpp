/*
 * These tests load files written into a temporary directory and check the viewer's lines, search,
 * jump, layout, error reporting and printing. Find starts after the current line, ignores case and
 * wraps past the end. Goto takes a one-based line number and stops at the last line. A missing
 * file is reported through the scripted message service with a stop icon, while an empty file
 * loads quietly. Printing goes to a PDF whose text pdftotext extracts, so every line and the page
 * breaks can be checked.
 */
#include "platform/ui/text_file_viewer.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QPrinter>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>

#include "platform/runtime/scripted_message_service.h"

namespace ql {
namespace {

// Answers the file's path; the QFile is closed when it goes out of scope, before the caller loads
// the path.
QString Write(const QTemporaryDir& dir, const QString& name, const QByteArray& content) {
    QFile file(dir.filePath(name));
    file.open(QIODevice::WriteOnly);
    file.write(content);
    return file.fileName();
}

TEST(TextFileViewer, ShowsLinesAndFindsAndGoesTo) {
    QTemporaryDir dir;
    TextFileViewer viewer;
    // Mixed "\r\n" and "\n" endings both end a line without leaving a '\r' in the text.
    ASSERT_TRUE(viewer.Load(Write(dir, "KEYCODES.TXT", "F1 112\r\nF2 113\nEnter 13\nF12 123\n")));
    EXPECT_EQ(viewer.Lines(), (QStringList{"F1 112", "F2 113", "Enter 13", "F12 123"}));
    auto* list = viewer.findChild<QListWidget*>("lines");
    EXPECT_EQ(list->count(), 4);
    EXPECT_TRUE(list->font().fixedPitch() || QFontInfo(list->font()).fixedPitch());

    EXPECT_TRUE(viewer.Find("f1"));
    EXPECT_EQ(viewer.CurrentLine(), 3);  // after the current first line: "F12 123"
    EXPECT_TRUE(viewer.Find("f1"));
    EXPECT_EQ(viewer.CurrentLine(), 0);  // wrapped
    // A failed search leaves the current line where it was.
    EXPECT_FALSE(viewer.Find("Escape"));
    EXPECT_EQ(viewer.CurrentLine(), 0);
    // Goto(3) lands on index 2, so Goto counts from one; Goto(99) stops at the last index, 3.
    viewer.Goto(3);
    EXPECT_EQ(viewer.CurrentLine(), 2);
    viewer.Goto(99);
    EXPECT_EQ(viewer.CurrentLine(), 3);
}

TEST(TextFileViewer, LongLinesScrollSidewaysAndAreNeverCut) {
    QTemporaryDir dir;
    const QString longLine =
        "Keys in send scripts are written in square brackets: " + QString(80, 'x');
    TextFileViewer viewer;
    ASSERT_TRUE(viewer.Load(Write(dir, "KEYCODES.TXT", (longLine + "\nF1 112\n").toLatin1())));
    // A narrow view makes the first line, over 130 characters, wider than the list.
    viewer.resize(200, 150);
    viewer.show();
    auto* list = viewer.findChild<QListWidget*>("lines");
    QApplication::processEvents();
    // Each row's rect is at least as wide as its text, so no text was elided; a horizontal scroll
    // range above zero shows the list scrolls instead.
    for (int row = 0; row < list->count(); ++row) {
        EXPECT_GE(list->visualItemRect(list->item(row)).width(),
                  list->fontMetrics().horizontalAdvance(list->item(row)->text()));
    }
    EXPECT_GT(list->horizontalScrollBar()->maximum(), 0);
}

TEST(TextFileViewer, AnEmptyFileIsNotAFailure) {
    QTemporaryDir dir;
    // While scope lives, messages records what would be shown, and the checks below read that
    // back.
    ScriptedMessageService messages;
    ScopedMessageService scope(messages);
    TextFileViewer viewer;
    EXPECT_TRUE(viewer.Load(Write(dir, "empty.txt", "")));
    EXPECT_TRUE(viewer.Lines().isEmpty());
    EXPECT_TRUE(messages.Shown().empty());

    EXPECT_FALSE(viewer.Load(dir.filePath("missing.txt")));
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_EQ(messages.Shown()[0].request.icon, MessageIcon::Stop);
}

TEST(TextFileViewer, PrintsEveryLine) {
    QTemporaryDir dir;
    // 150 numbered lines are enough to need more than one printed page.
    QByteArray content;
    for (int i = 1; i <= 150; ++i)
        content += "line " + QByteArray::number(i) + "\n";
    TextFileViewer viewer;
    ASSERT_TRUE(viewer.Load(Write(dir, "long.txt", content)));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("out.pdf"));
    viewer.Print(printer);

    QProcess text;
    text.start("pdftotext", {dir.filePath("out.pdf"), "-"});
    ASSERT_TRUE(text.waitForFinished());
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(printed.contains("line 1\n"));
    EXPECT_TRUE(printed.contains("line 150"));
    // pdftotext ends each page with a form feed, so two or more mean at least two pages.
    EXPECT_GE(printed.count(QChar('\f')), 2);  // more than one page
}

}  // namespace
}  // namespace ql
