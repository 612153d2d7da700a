#pragma once

#include <QKeyEvent>

namespace ql {

// Key codes: the low byte is a virtual-key number, the bits 256, 512, 1024 and 2048
// stand for Shift, Ctrl, Alt and the Meta (Windows) key held around it. Window alert
// keys and stored send scripts use this scheme (116 is F5, 1146 Alt+F11).
inline constexpr int kShiftKeyBit = 256;
inline constexpr int kCtrlKeyBit = 512;
inline constexpr int kAltKeyBit = 1024;
inline constexpr int kMetaKeyBit = 2048;

// The key code of a key press, or 0 when the key has no virtual-key number.
int KeyCodeFromEvent(const QKeyEvent& event);

}  // namespace ql
