// A list FORMAT string from the settings file: whatever parses must build back into a
// FORMAT that parses to the same columns.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "listext/list_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString format = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    QString error;
    const auto columns = ql::ParseListFormat(format, &error);
    if (!columns) {
        return 0;
    }
    const QString built = ql::BuildFormat(*columns);
    const auto again = ql::ParseListFormat(built, &error);
    if (!again || ql::BuildFormat(*again) != built) {
        std::abort();
    }
    return 0;
}
