#include "platform/desktop/child_windows_reader.h"

namespace ql {
namespace {

// How often a reading under way is looked at: a window's controls take a few tenths of a
// second, and a list filled 20 ms late looks no different.
constexpr int kLookEveryMs = 20;

}  // namespace

ChildWindowsReader::ChildWindowsReader(Desktop& desktop) : desktop_(desktop) {
    timer_.setInterval(kLookEveryMs);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
}

ChildWindowsReader::~ChildWindowsReader() {
    Cancel();
}

void ChildWindowsReader::Read(WindowHandle parent, std::function<void(ChildWindowsReading)> done) {
    Cancel();
    reading_ = desktop_.StartReadingChildWindows(parent);
    done_ = std::move(done);
    Look();
}

void ChildWindowsReader::Cancel() {
    timer_.stop();
    if (reading_ != 0) {
        desktop_.DropReading(reading_);
        reading_ = 0;
    }
    done_ = nullptr;
}

void ChildWindowsReader::Look() {
    std::optional<ChildWindowsReading> reading = desktop_.TakeChildWindows(reading_);
    if (!reading) {
        timer_.start();
        return;
    }
    timer_.stop();
    reading_ = 0;
    // The handler may start the next reading.
    const auto done = std::move(done_);
    done_ = nullptr;
    done(std::move(*reading));
}

}  // namespace ql
