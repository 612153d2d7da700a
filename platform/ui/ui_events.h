#pragma once

#include <QEvent>

namespace ql {

// Events posted between windows keep the numbers the programs have always used,
// so a number seen in a log or a test means the same thing everywhere.
inline constexpr QEvent::Type SendNowEvent = QEvent::Type(1174);
inline constexpr QEvent::Type MinimizeFrameEvent = QEvent::Type(1176);
inline constexpr QEvent::Type OpenUsersChangedEvent = QEvent::Type(1177);
inline constexpr QEvent::Type ListOpenedEvent = QEvent::Type(1081);

// A window's own user events start here.
inline constexpr int kFirstWindowUserEvent = 1024;

// Handed to the event hooks when a control is accepted (a button pressed, an entry
// completed, a tab chosen). Below kFirstWindowUserEvent so no window event can clash.
inline constexpr QEvent::Type ControlAcceptedEvent = QEvent::Type(1001);

// Posts a parameterless user event to a window (or any object); the receiver owns nothing.
void PostUserEvent(QObject* receiver, QEvent::Type type);

}  // namespace ql
