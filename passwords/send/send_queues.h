#pragma once

#include <QPointer>
#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "passwords/send/due_time.h"
#include "passwords/send/password_decipher.h"
#include "passwords/send/send_record.h"
#include "passwords/send/send_text.h"
#include "platform/runtime/clock.h"

class QObject;

namespace ql {

// One entry of the MonitorQueue: a send still to be made.
struct SendEntry {
    uint64_t id = 0;             // stable while the entry lives; never reused
    std::string windowTitle;     // MON:WindowTitle; blank = the window with the focus
    std::string windowContents;  // MON:WindowContents; blank = no check
    SendText pushText;           // MON:PushText, wiped when the entry goes
    ClockInstant dueAt = 0;      // MON:DontCheckBefore, as a moment (see due_time.h)
    ClockInstant interval = 0;   // MON:Interval in hundredths; 0 = send once
    bool immediate = false;      // MON:Immediate: a one-shot request from a Send button
    bool directSend = false;     // MON:DirectSend
    std::string user;            // MON:User; blank for one-shot requests
    int32_t secondsToWait = 0;   // MON:SecondsToWait: wait before the second look at the window
};

// One entry of the MonitorUserQueue: a user whose password browse is open.
struct MonitorUser {
    std::string user;   // MU:User
    char status = ' ';  // MU:Status: 'A' opened, 'C' a watched record changed, 'D' closed
};

// The send queues of one program: the MonitorQueue of sends still to make and the
// MonitorUserQueue of users whose browse is open, with the operations the frame, the browses
// and the forms call. One object per program, owned by the application and handed to every
// window that queues sends; all of it runs on the GUI thread. The SendEngine sends the entries.
//
// Events go to `frame` (see send_events.h); with no frame nothing is posted.
class SendQueues {
  public:
    SendQueues(const Clock& clock, SendConfig config, PasswordDecipher& decipher,
               WatchedRecordSource& watched, QObject* frame = nullptr);

    // The MonitorQueue in insertion order.
    const std::list<SendEntry>& Entries() const { return entries_; }
    bool Empty() const { return entries_.empty(); }
    SendEntry* Find(uint64_t id);
    void Remove(uint64_t id);
    // The MonitorUserQueue in insertion order.
    const std::vector<MonitorUser>& Users() const { return users_; }

    const SendConfig& Config() const { return config_; }
    // QL_BS and QL_GD as read again (the monitor re-reads them while it runs).
    void SetGroupSettings(int32_t groupSize, int32_t groupPause);
    bool Monitoring() const { return config_.monitoring; }
    // Monitoring on or off without touching the queue (the monitor's own switch).
    void SetMonitoring(bool on) { config_.monitoring = on; }

    // The Send button of a password browse: queues a one-shot request for the record, due
    // after its seconds to wait, and posts kMinimizeFrameEvent, and kSendNowEvent when
    // monitoring is off. A record whose stored password cannot be deciphered is not queued:
    // the user is told and false returned.
    bool StartSend(const SendRecord& record);
    // The same request without the events (the monitor's Send button).
    bool QueueOneShot(const SendRecord& record);
    // A watched entry for one of a user's records (MON:User = record.user), due after its
    // seconds to wait and again every P_:DoNotRepeatSeconds after each send. With
    // `secondLook`, the seconds to wait are also waited after the window is first found, and
    // it is sent only when it is found again (the monitor's watch list); without, never.
    // Refused, with the user told, like StartSend.
    bool AddWatched(const SendRecord& record, bool secondLook);
    // Removes every watched entry; one-shot requests stay.
    void RemoveWatched();

    // What browses and forms report: a user's browse opened (added with 'A', or 'C' when the
    // user is already there), a watched record changed ('C'), a browse closed ('D'); each
    // posts kOpenUsersChangedEvent.
    void NoteUserOpened(std::string_view user);
    void NoteUserChanged(std::string_view user);
    void NoteUserClosed(std::string_view user);

    // Applies the MonitorUserQueue (on kOpenUsersChangedEvent): 'A' adds the user's watched
    // records, 'D' removes them and the user, 'C' rebuilds them; each applied status is
    // blanked. With no open user, every watched entry goes. One-shot requests belong to no
    // user and are never touched here.
    void MonitorProcessQueue();
    // The frame's monitor button. On: monitoring on, the watched entries rebuilt for every
    // open user (by the kOpenUsersChangedEvent posted). Off: monitoring off and the watched
    // entries removed; one-shot requests still waiting then go out as sends made with
    // monitoring off do (kSendNowEvent).
    void MonitorStart();
    void MonitorStop();

  private:
    std::optional<SendRecord> Deciphered(const SendRecord& record);
    SendEntry& Add(const SendRecord& record);
    void MonitorAddUser(const std::string& user);
    void RemoveUserEntries(std::string_view user);
    void SetUserStatus(std::string_view user, char status, bool changedWhenPresent);
    void ProcessUsersOnce();
    void Post(int type);

    const Clock& clock_;
    SendConfig config_;
    PasswordDecipher& decipher_;
    WatchedRecordSource& watched_;
    QPointer<QObject> frame_;
    std::list<SendEntry> entries_;
    std::vector<MonitorUser> users_;
    uint64_t nextId_ = 1;
    bool processing_ = false;
    bool processAgain_ = false;
};

}  // namespace ql
