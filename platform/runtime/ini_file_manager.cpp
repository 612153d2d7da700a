/*
 * Keeps the path of one settings file and hands every read and write to IniFile, GetIni and
 * PutIni, which load the file afresh each time, so no contents are held here. Initialize sets the
 * path and Shutdown clears it; while it is empty, Get returns the fallback and every write or
 * window call returns false without touching the disk. A window's place is five entries in its
 * procedure's section: StoreWindowPosition sets all of them in one loaded copy and saves once, and
 * RestoreWindowPosition reads them back and pulls the rectangle onto a screen through
 * KeepOnScreens.
 */
#include "platform/runtime/ini_file_manager.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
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
    // Outer spaces are dropped first; text that is not a whole decimal integer, such as "12px" or
    // an empty value, fails toInt and counts as a missing entry.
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
    // A maximized window's geometry is the maximized frame; its normal geometry, when valid, is
    // the size it returns to, and that is what Width and Height must hold.
    if (maximized && window.normalGeometry().isValid()) {
        place = window.normalGeometry();
    }
    // All five entries are set in this one copy and written by a single Save; the && chain stops
    // at the first Set that fails (a procedure name with "]" or a line break, for example), and
    // then nothing is saved.
    IniFile ini = IniFile::Load(file_);
    return ini.Set(procedure, kXPos, QString::number(place.x())) &&
           ini.Set(procedure, kYPos, QString::number(place.y())) &&
           ini.Set(procedure, kWidth, QString::number(place.width())) &&
           ini.Set(procedure, kHeight, QString::number(place.height())) &&
           ini.Set(procedure, kMaximized, maximized ? QStringLiteral("1") : QStringLiteral("0")) &&
           ini.Save();
}

bool IniFileManager::RestoreWindowPosition(const QString& procedure, QWidget& window) const {
    if (file_.isEmpty()) {
        return false;
    }
    const IniFile ini = IniFile::Load(file_);
    const std::optional<int> x = ReadInt(ini, procedure, kXPos);
    const std::optional<int> y = ReadInt(ini, procedure, kYPos);
    const std::optional<int> width = ReadInt(ini, procedure, kWidth);
    const std::optional<int> height = ReadInt(ini, procedure, kHeight);
    // Position and size count separately: placing needs both coordinates, and sizing needs both
    // dimensions positive, so Width=0 leaves the size alone.
    const bool placed = x && y;
    const bool sized = width && height && *width > 0 && *height > 0;
    // With nothing stored the window keeps its designed size and the desktop places it:
    // setting a geometry here would pin it to the corner at the toolkit's default size.
    if (placed || sized) {
        // The starting size is one already set explicitly on the window, otherwise its size hint
        // grown to at least its minimum size.
        QSize size = window.testAttribute(Qt::WA_Resized)
                         ? window.size()
                         : window.sizeHint().expandedTo(window.minimumSize());
        if (sized) {
            // A stored size never goes below the minimum: 100x50 stored with a 300x200 minimum
            // gives 300x200.
            size = QSize(*width, *height).expandedTo(window.minimumSize());
        }
        if (placed) {
            window.setGeometry(KeepOnScreens(QRect(QPoint(*x, *y), size)));
        } else {
            window.resize(size);
        }
    }
    // Applied whether or not a place was found; a missing or non-numeric entry counts as 0, and
    // the flag is added to the current state instead of replacing it.
    if (ReadInt(ini, procedure, kMaximized).value_or(0) != 0) {
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
    }
    return placed;
}

QRect KeepOnScreens(const QRect& place) {
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary == nullptr) {
        return place;
    }
    // The screen that shows the most of the window takes it; a window on none of them (a
    // screen since unplugged, a smaller resolution) comes back to the primary screen.
    QRect area = primary->availableGeometry();
    // Starts at 0, so only a screen with a positive overlap wins; on a tie the earlier screen in
    // the list keeps it.
    qint64 best = 0;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect shown = screen->availableGeometry().intersected(place);
        const qint64 shownArea = qint64(shown.width()) * shown.height();
        if (shownArea > best) {
            best = shownArea;
            area = screen->availableGeometry();
        }
    }
    QRect kept(place.topLeft(), place.size().boundedTo(area.size()));
    // QRect's right() is left() + width() - 1, hence the + 1: in an area whose right is 1919, an
    // 800-wide window may start at most at 1120. The size was bounded first, so the upper limit of
    // the clamp is never below the lower one.
    kept.moveLeft(std::clamp(kept.left(), area.left(), area.right() - kept.width() + 1));
    kept.moveTop(std::clamp(kept.top(), area.top(), area.bottom() - kept.height() + 1));
    return kept;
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
