#pragma once

#include <QString>
#include <QStringList>
#include <initializer_list>

namespace ql {

// The program's command line, looked up the way the runtime does it:
//  - "Name=value" arguments are found by name (the first one of that name wins);
//  - "/Switch" arguments are present or not;
//  - every other argument, switches included, is a positional parameter, counted from 1.
// Names and switches are matched exactly as written, which is why callers that accept
// several spellings ("Sync" or "SYNC") list them; the list forms below take the first
// spelling that gives something.
class CommandLine {
  public:
    CommandLine() = default;
    // argv[0] is the program; the arguments follow.
    CommandLine(int argc, const char* const* argv);
    // The arguments without the program.
    explicit CommandLine(QStringList arguments);

    // The value of the first "name=value" argument with this name; blank when none.
    QString Value(const QString& name) const;
    // The first non-blank value among these names, tried in order; blank when none.
    QString Value(std::initializer_list<QString> names) const;

    bool HasSwitch(const QString& name) const;  // name with its "/", e.g. "/SyncIn"
    bool HasSwitch(std::initializer_list<QString> names) const;  // any of them

    // The n-th (1-based) argument that is not "name=value"; blank when there are fewer.
    QString Positional(int n) const;

    const QStringList& Arguments() const { return arguments_; }

  private:
    QStringList arguments_;
};

}  // namespace ql
