#pragma once

#include <memory>
#include <string>

#include "a11y_session.h"

namespace ql::testing {

// Xvfb, the buses with the desktop's accessibility on, and a Qt window titled "Many Controls"
// with a label, a line edit and kManyControlsButtons buttons, waited for until the last of them
// is published. Without `handle`, `problem` says what could not be had.
struct ManyControls {
    static constexpr int kButtons = 200;
    static ManyControls Start();
    AccessibleSession session;
    std::unique_ptr<ControlsWindow> window;
    WindowHandle handle = 0;
    std::string problem;
};

}  // namespace ql::testing
