#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <string>
#include <string_view>
#include <vector>

#include "passwords/send/password_decipher.h"
#include "passwords/send/send_engine.h"
#include "passwords/send/send_queues.h"
#include "passwords/send/send_record.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/scripted_message_service.h"

namespace ql::testing {

// For send-engine tests whose records carry their passwords in the clear and that watch nothing.
class NoWatchedRecords final : public WatchedRecordSource {
  public:
    std::vector<SendRecord> WatchedRecords(std::string_view) override { return {}; }
};

class NoDecipher final : public PasswordDecipher {
  public:
    DecipheredPassword Decipher(const PasswordFields&) override { return {}; }
};

// A record whose send types its name into the window titled `title` that shows `contents`.
inline SendRecord NameInto(const std::string& title, const std::string& contents,
                           const std::string& name = "jsmith") {
    SendRecord record;
    record.service = title;
    record.name = name;
    record.windowTitle = title;
    record.windowContents = contents;
    record.paste = "[Name]";
    return record;
}

// A send engine on a real desktop and the wall clock, its messages kept in `messages`.
struct SendRig {
    explicit SendRig(Desktop& desktop, SendConfig config = {8, 2, false})
        : queues(clock, config, decipher, none), engine(queues, desktop, clock) {}

    // Queues a one-shot send of `record` as a Send button does and lets the engine's own timer
    // run the pass; false when the record was refused or the pass did not end in time.
    bool Send(const SendRecord& record, int timeoutMs = 20000) {
        if (!queues.StartSend(record)) {
            return false;
        }
        engine.MonitorSendDue(true);
        QElapsedTimer elapsed;
        elapsed.start();
        while (engine.Sending() && elapsed.elapsed() < timeoutMs) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        return !engine.Sending();
    }

    SystemClock clock;
    ScriptedMessageService messages;
    ScopedMessageService scoped{messages};
    NoDecipher decipher;
    NoWatchedRecords none;
    SendQueues queues;
    SendEngine engine;
};

}  // namespace ql::testing
