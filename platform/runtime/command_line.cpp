/*
 * Looks up arguments of the command line by name, by switch or by position, scanning the stored
 * list in order on every call, so the first match wins.
 */
#include "platform/runtime/command_line.h"

#include <utility>

namespace ql {
namespace {

bool IsSwitch(const QString& argument) {
    return argument.startsWith(QLatin1Char('/'));
}

// "Name=value": a name of at least one character before the first "=". A switch that
// happens to hold "=" stays a switch.
qsizetype NameLength(const QString& argument) {
    if (IsSwitch(argument)) {
        return -1;
    }
    const qsizetype equals = argument.indexOf(QLatin1Char('='));
    // An argument that starts with "=" has an empty name and counts as positional.
    return equals > 0 ? equals : -1;
}

}  // namespace

CommandLine::CommandLine(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        arguments_.append(QString::fromLocal8Bit(argv[i]));
    }
}

CommandLine::CommandLine(QStringList arguments) : arguments_(std::move(arguments)) {}

QString CommandLine::Value(const QString& name) const {
    for (const QString& argument : arguments_) {
        const qsizetype length = NameLength(argument);
        if (length > 0 && QStringView(argument).left(length) == name) {
            // Everything after the first "=" is the value: "a=b=c" gives "b=c" for name a.
            return argument.mid(length + 1);
        }
    }
    return {};
}

QString CommandLine::Value(std::initializer_list<QString> names) const {
    for (const QString& name : names) {
        QString value = Value(name);
        // A value of only blanks counts as none and the next spelling is tried, but a chosen value
        // is returned untrimmed.
        if (!value.trimmed().isEmpty()) {
            return value;
        }
    }
    return {};
}

bool CommandLine::HasSwitch(const QString& name) const {
    // A name without its leading "/" never matches.
    return IsSwitch(name) && arguments_.contains(name);
}

bool CommandLine::HasSwitch(std::initializer_list<QString> names) const {
    for (const QString& name : names) {
        if (HasSwitch(name)) {
            return true;
        }
    }
    return false;
}

QString CommandLine::Positional(int n) const {
    int count = 0;
    for (const QString& argument : arguments_) {
        // Switches count as positionals too: in "/X a=1 file", Positional(2) is "file".
        if (NameLength(argument) < 0 && ++count == n) {
            return argument;
        }
    }
    return {};
}

}  // namespace ql
