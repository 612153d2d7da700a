// A sealed content as it arrives in someone else's sealed file, restored with a password:
// nothing but a whole, authentic content may be kept, and a forged head must not make the
// key derivation costly.
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "exchange/sealed_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dir;
    const std::filesystem::path sealed = dir.filePath(QStringLiteral("fuzz.sealed")).toStdString();
    const std::filesystem::path target = dir.filePath(QStringLiteral("fuzz.out")).toStdString();
    {
        QFile file(QString::fromStdString(sealed.string()));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return 0;
        }
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    std::filesystem::remove(target);
    const ql::SealOutcome outcome = ql::UnsealContent(sealed, target, "password");
    if (outcome != ql::SealOutcome::Done && std::filesystem::exists(target)) {
        std::abort();
    }
    return 0;
}
