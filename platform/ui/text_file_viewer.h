#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QListWidget;
class QPrinter;

namespace ql {

// Shows a text file as a list of lines in a fixed-pitch font, with Find, Goto and Print.
// A window places it and wires its own buttons to Find, Goto and PrintWithDialog.
class TextFileViewer : public QWidget {
    Q_OBJECT

  public:
    explicit TextFileViewer(QWidget* parent = nullptr);

    // Reads the file's lines. A file that cannot be read is reported (stop icon) and
    // leaves the list empty; an empty file simply shows no lines.
    bool Load(const QString& fileName);

    const QStringList& Lines() const { return lines_; }
    // The selected line (0-based), -1 when none is.
    int CurrentLine() const;

    // Selects the next line after the current one that contains the text, wrapping at
    // the end; false (nothing changes) when no line holds it. Case-insensitive.
    bool Find(const QString& text);
    // Selects line `line` (1-based, clamped to the file).
    void Goto(int line);

    // Prints the lines, paginated, in the list's font.
    void Print(QPrinter& printer) const;
    // Asks for a printer and prints; false when the dialog was cancelled.
    bool PrintWithDialog();

  private:
    QListWidget* list_;
    QStringList lines_;
};

}  // namespace ql
