#pragma once

#include <QEvent>

namespace ql {

// Events the send queue posts to the frame; they carry no data.
// A send request was queued while monitoring is off: send it now (MonitorSendDue with 1).
inline constexpr QEvent::Type kSendNowEvent = QEvent::Type(1174);
// A send request was queued: the frame gets out of the way of the target window.
inline constexpr QEvent::Type kMinimizeFrameEvent = QEvent::Type(1176);
// MonitorUserQueue changed: apply it (MonitorProcessQueue).
inline constexpr QEvent::Type kOpenUsersChangedEvent = QEvent::Type(1177);

}  // namespace ql
