// A settings file as another program or a person left it. The first three lines name a
// section, a key and a value; the rest is the file. Whatever Set accepts must read back as
// put, and saving must leave every other entry as it read.
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/runtime/ini_file.h"

namespace {

std::string_view NextLine(std::string_view& input) {
    const size_t end = input.find('\n');
    const std::string_view line = input.substr(0, end);
    input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
    return line;
}

QString Text(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dir;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const QString section = Text(NextLine(input));
    const QString key = Text(NextLine(input));
    const QString value = Text(NextLine(input));
    const QString path = dir.filePath(QStringLiteral("fuzz.ini"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return 0;
        }
        file.write(input.data(), qint64(input.size()));
    }
    ql::IniFile ini = ql::IniFile::Load(path);
    // Another entry of the file, to see that it survives the save unchanged.
    const QString otherSection = QStringLiteral("S");
    const QString otherKey = QStringLiteral("k");
    const auto other = ini.Find(otherSection, otherKey);
    if (!ini.Set(section, key, value)) {
        return 0;
    }
    if (ini.Get(section, key) != value || !ini.Save()) {
        std::abort();
    }
    const ql::IniFile again = ql::IniFile::Load(path);
    if (again.Find(section, key) != value) {
        std::abort();
    }
    const bool sameEntry = section.compare(otherSection, Qt::CaseInsensitive) == 0 &&
                           key.compare(otherKey, Qt::CaseInsensitive) == 0;
    if (!sameEntry && again.Find(otherSection, otherKey) != other) {
        std::abort();
    }
    return 0;
}
