// An import file: every line read field by field, each field read back through the pictures
// an import layout may give it.
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

#include "exchange/csv_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fuzz.csv"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return 0;
        }
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    static const char* const kPictures[] = {"@s20", "@n-12.2", "@d2",
                                            "@d17", "@t4",     "@p(###)###-####p"};
    ql::CsvFile csv;
    if (csv.OpenImport(path) == 0) {
        return 0;
    }
    size_t picture = 0;
    while (csv.ReadLine() > 0) {
        while (csv.NextField() != ql::CsvFieldResult::None) {
            csv.DeformatField(kPictures[picture++ % std::size(kPictures)]);
        }
    }
    csv.Close();
    return 0;
}
