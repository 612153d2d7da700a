#include "platform/runtime/ini_file_manager.h"

#include <QWidget>
#include <optional>

#include "platform/runtime/ini_file.h"

namespace ql {
namespace {

const QString kXPos = QStringLiteral("XPos");
const QString kYPos = QStringLiteral("YPos");
const QString kWidth = QStringLiteral("Width");
const QString kHeight = QStringLiteral("Height");
const QString kMaximized = QStringLiteral("Maximized");

std::optional<int> ReadInt(const IniFile& ini, const QString& section, const QString& key) {
    const std::optional<QString> text = ini.Find(section, key);
    if (!text) {
        return std::nullopt;
    }
    bool ok = false;
    const int value = text->trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

}  // namespace

void IniFileManager::Initialize(const QString& file) {
    file_ = file;
}

void IniFileManager::Shutdown() {
    file_.clear();
}

QString IniFileManager::Get(const QString& section, const QString& key,
                            const QString& fallback) const {
    return file_.isEmpty() ? fallback : GetIni(file_, section, key, fallback);
}

bool IniFileManager::Put(const QString& section, const QString& key, const QString& value) {
    return !file_.isEmpty() && PutIni(file_, section, key, value);
}

bool IniFileManager::StoreWindowPosition(const QString& procedure, const QWidget& window) {
    if (file_.isEmpty()) {
        return false;
    }
    const bool maximized = window.isMaximized();
    QRect place = window.geometry();
    if (maximized && window.normalGeometry().isValid()) {
        place = window.normalGeometry();
    }
    IniFile ini = IniFile::Load(file_);
    return ini.Set(procedure, kXPos, QString::number(place.x())) &&
           ini.Set(procedure, kYPos, QString::number(place.y())) &&
           ini.Set(procedure, kWidth, QString::number(place.width())) &&
           ini.Set(procedure, kHeight, QString::number(place.height())) &&
           ini.Set(procedure, kMaximized, maximized ? QStringLiteral("1") : QStringLiteral("0")) &&
           ini.Save();
}

void IniFileManager::RestoreWindowPosition(const QString& procedure, QWidget& window) const {
    if (file_.isEmpty()) {
        return;
    }
    const IniFile ini = IniFile::Load(file_);
    const std::optional<int> x = ReadInt(ini, procedure, kXPos);
    const std::optional<int> y = ReadInt(ini, procedure, kYPos);
    const std::optional<int> width = ReadInt(ini, procedure, kWidth);
    const std::optional<int> height = ReadInt(ini, procedure, kHeight);
    QRect place = window.geometry();
    if (x && y) {
        place.moveTo(*x, *y);
    }
    if (width && height && *width > 0 && *height > 0) {
        place.setSize(QSize(*width, *height));
    }
    window.setGeometry(place);
    if (ReadInt(ini, procedure, kMaximized).value_or(0) != 0) {
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
    }
}

IniFileManager& GlobalIniManager() {
    static IniFileManager manager;
    return manager;
}

void SaveWindowPosition(const QString& procedure, const QWidget& window) {
    if (!window.isVisible() || window.isMinimized()) {
        return;
    }
    if (!window.isMaximized() && (window.x() < 0 || window.y() < 0)) {
        return;
    }
    GlobalIniManager().StoreWindowPosition(procedure, window);
}

}  // namespace ql
