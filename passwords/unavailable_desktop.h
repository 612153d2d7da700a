#pragma once

#include <QString>

#include "platform/desktop/desktop.h"

namespace ql {

// The desktop of a program that could not reach the display server: it sees no windows and
// takes no input, so nothing is ever typed anywhere. The frame tells the user why when a send
// is asked for (Reason()).
class UnavailableDesktop final : public Desktop {
  public:
    explicit UnavailableDesktop(QString reason) : reason_(std::move(reason)) {}
    const QString& Reason() const { return reason_; }

    std::vector<WindowInfo> TopLevelWindows() override { return {}; }
    WindowInfo DescribeWindow(WindowHandle) override { return {}; }
    ReadingId StartReadingChildWindows(WindowHandle) override { return 1; }
    std::optional<ChildWindowsReading> TakeChildWindows(ReadingId) override {
        return ChildWindowsReading{};
    }
    void DropReading(ReadingId) override {}
    WindowHandle ForegroundWindow() override { return 0; }
    bool Activate(WindowHandle) override { return false; }
    bool IsActive(WindowHandle) override { return false; }
    bool PressKey(uint8_t) override { return false; }
    bool ReleaseKey(uint8_t) override { return false; }
    TypedText TypeText(std::string_view) override { return {0, TypedText::Stop::Untypeable}; }
    bool PrepareText(std::string_view) override { return false; }
    bool CanTypeExactly(std::string_view, WindowHandle) override { return false; }
    bool KeysRead() override { return true; }
    void RestoreKeyboardMap() override {}
    void ReleaseKeys() override {}
    bool CapsLockOn() override { return false; }
    void SetCapsLock(bool) override {}
    ScreenPoint MousePosition() override { return {}; }
    void MoveMouse(ScreenPoint) override {}
    void PressButton(MouseButton) override {}
    void ReleaseButton(MouseButton) override {}
    std::optional<ScreenRect> ClientArea(WindowHandle) override { return std::nullopt; }

  private:
    QString reason_;
};

}  // namespace ql
