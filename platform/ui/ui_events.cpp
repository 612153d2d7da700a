/*
 * Queues a parameterless event; Qt owns it and deletes it after delivery.
 */
#include "platform/ui/ui_events.h"

#include <QCoreApplication>

namespace ql {

void PostUserEvent(QObject* receiver, QEvent::Type type) {
    QCoreApplication::postEvent(receiver, new QEvent(type));
}

}  // namespace ql
