#pragma once

#include <QTimer>
#include <functional>

#include "platform/desktop/desktop.h"

namespace ql {

// Reads the windows inside another application's window for a window of this program: the
// answer comes to a handler on the thread that asked, once the desktop has it, while the
// program's windows go on.
class ChildWindowsReader {
  public:
    explicit ChildWindowsReader(Desktop& desktop);
    // A reading under way is dropped: its handler is not called.
    ~ChildWindowsReader();
    ChildWindowsReader(const ChildWindowsReader&) = delete;
    ChildWindowsReader& operator=(const ChildWindowsReader&) = delete;

    // Starts reading `parent`, dropping a reading under way; `done` gets the reading, at once
    // when the desktop has it already.
    void Read(WindowHandle parent, std::function<void(ChildWindowsReading)> done);
    // Drops a reading under way.
    void Cancel();

  private:
    void Look();

    Desktop& desktop_;
    QTimer timer_;
    ReadingId reading_ = 0;
    std::function<void(ChildWindowsReading)> done_;
};

}  // namespace ql
