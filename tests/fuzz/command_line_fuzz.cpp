// The command line: NUL-separated arguments, looked up as the program looks them up.
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>

#include "platform/runtime/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QStringList arguments;
    const char* text = reinterpret_cast<const char*>(data);
    size_t begin = 0;
    // Running i up to size lets the end of the input close the last argument as a NUL does, so
    // "a\0b" gives "a" and "b", and "a\0" gives "a" and an empty argument.
    for (size_t i = 0; i <= size; ++i) {
        if (i == size || text[i] == '\0') {
            arguments.push_back(QString::fromUtf8(text + begin, qsizetype(i - begin)));
            begin = i + 1;
        }
    }
    const ql::CommandLine line(arguments);
    for (const QString& argument : arguments) {
        line.Value(argument.section(QLatin1Char('='), 0, 0));
        line.HasSwitch(argument);
    }
    line.Value({QStringLiteral("Sync"), QStringLiteral("SYNC"), QStringLiteral("File")});
    line.HasSwitch({QStringLiteral("/SyncIn"), QStringLiteral("/SyncOut")});
    // Indexes run two past the last argument, so Positional is also asked for positions that no
    // argument fills.
    for (int n = 0; n <= arguments.size() + 1; ++n) {
        line.Positional(n);
    }
    return 0;
}
