#pragma once

#include <QRect>
#include <QString>

class QWidget;

namespace ql {

// The program's settings file for window positions, list layouts and list preferences.
// Every call reads or writes the file itself (see IniFile), so two windows, or two
// programs, never work from a stale copy. Before Initialize, reads give the defaults and
// writes do nothing.
class IniFileManager {
  public:
    void Initialize(const QString& file);
    void Shutdown();
    const QString& FileName() const { return file_; }

    QString Get(const QString& section, const QString& key, const QString& fallback = {}) const;
    // False when the entry could not be written (nothing is written before Initialize).
    bool Put(const QString& section, const QString& key, const QString& value);

    // Stores the window's place under the section named after the procedure: "XPos",
    // "YPos", "Width", "Height" of its normal (not maximized) geometry and "Maximized"
    // (1 or 0), all in one write. Returns false when the file could not be written.
    bool StoreWindowPosition(const QString& procedure, const QWidget& window);
    // Puts the window back where it was stored, pulled back onto the screens when the place
    // lies off them; entries that are missing or not numbers leave the window as it is (at
    // its designed size, for the desktop to place). A window stored maximized is set to
    // open maximized. True when a place was stored for the window.
    bool RestoreWindowPosition(const QString& procedure, QWidget& window) const;

  private:
    QString file_;
};

// The place moved (and, when larger, shrunk) to lie wholly in the available area of the
// screen that shows most of it, or of the primary screen when none does.
QRect KeepOnScreens(const QRect& place);

// The program's one settings-file manager.
IniFileManager& GlobalIniManager();

// Stores the window's position through the GlobalIniManager when it is worth keeping: not
// while the window is hidden or minimized, and not at a negative x or y unless it is
// maximized (a window pushed off the screen would reopen out of sight).
void SaveWindowPosition(const QString& procedure, const QWidget& window);

}  // namespace ql
