/*
 * Keeps the program's pending sends (entries_) and the users whose browses are open (users_), and
 * posts data-free events to the frame when either needs its attention. A record enters through
 * Deciphered, which swaps stored enciphered fields for the plain password, then Add, which expands
 * the paste script into a SendText and sets the due moment; the one-shot and watched callers then
 * set the fields that tell the two kinds apart. The Note methods only set a user's status and post
 * kOpenUsersChangedEvent. The entries change later, when MonitorProcessQueue applies those
 * statuses, guarding against re-entry with processing_ and processAgain_.
 */
#include "passwords/send/send_queues.h"

#include <QCoreApplication>
#include <QEvent>
#include <QString>

#include "passwords/send/send_events.h"
#include "platform/runtime/message_service.h"
#include "platform/storage/schema.h"

namespace ql {
namespace {

QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

SendQueues::SendQueues(const Clock& clock, SendConfig config, PasswordDecipher& decipher,
                       WatchedRecordSource& watched, QObject* frame)
    : clock_(clock), config_(config), decipher_(decipher), watched_(watched), frame_(frame) {}

// Linear search; the pointer stays valid until that entry is removed, since a std::list never
// moves its elements.
SendEntry* SendQueues::Find(uint64_t id) {
    for (SendEntry& e : entries_) {
        if (e.id == id) {
            return &e;
        }
    }
    return nullptr;
}

void SendQueues::Remove(uint64_t id) {
    entries_.remove_if([id](const SendEntry& e) { return e.id == id; });
}

void SendQueues::SetGroupSettings(int32_t groupSize, int32_t groupPause) {
    config_.groupSize = groupSize;
    config_.groupPause = groupPause;
}

// Nothing is posted without a live frame (QPointer goes null when it is destroyed) or before a
// QCoreApplication exists; Qt takes ownership of the posted event.
void SendQueues::Post(int type) {
    if (frame_ && QCoreApplication::instance() != nullptr) {
        QCoreApplication::postEvent(frame_, new QEvent(QEvent::Type(type)));
    }
}

// Returns a copy whose storedPassword is cleared; when stored fields were present, their
// deciphered text becomes the password, and a failure shows the message and yields std::nullopt.
std::optional<SendRecord> SendQueues::Deciphered(const SendRecord& record) {
    SendRecord plain = record;
    if (record.storedPassword) {
        DecipheredPassword result = decipher_.Decipher(*record.storedPassword);
        plain.storedPassword.reset();
        if (!result.ok) {
            // Nothing is typed with a password that could not be read: the user hears why.
            Messages().Show(Q(ClipRight(record.service)),
                            Q("Error decrypting for this service.|" + result.failure + "."),
                            MessageIcon::Stop, MessageButtons::Ok);
            return std::nullopt;
        }
        plain.password = std::move(result.password);
    }
    return plain;
}

SendEntry& SendQueues::Add(const SendRecord& record) {
    SendEntry& e = entries_.emplace_back();
    // nextId_ only grows, so no id is handed out twice.
    e.id = nextId_++;
    e.windowTitle = record.windowTitle;
    e.windowContents = record.windowContents;
    e.pushText = ExpandSendTokens(record.paste, record);
    // ClockInstant counts hundredths: a secondsToWait of 3 makes the entry due 300 after now.
    e.dueAt = Now(clock_) + static_cast<ClockInstant>(record.secondsToWait) * 100;
    e.directSend = record.directSend;
    return e;
}

bool SendQueues::QueueOneShot(const SendRecord& record) {
    const auto plain = Deciphered(record);
    if (!plain) {
        return false;
    }
    SendEntry& e = Add(*plain);
    // Interval 0 sends once; immediate keeps the entry out of RemoveWatched and RemoveUserEntries;
    // no second look at the window.
    e.interval = 0;
    e.immediate = true;
    e.secondsToWait = 0;
    return true;
}

bool SendQueues::StartSend(const SendRecord& record) {
    if (!QueueOneShot(record)) {
        return false;
    }
    // kMinimizeFrameEvent is always posted, but kSendNowEvent only when monitoring is off.
    if (!config_.monitoring) {
        Post(kSendNowEvent);
    }
    Post(kMinimizeFrameEvent);
    return true;
}

bool SendQueues::AddWatched(const SendRecord& record, bool secondLook) {
    const auto plain = Deciphered(record);
    if (!plain) {
        return false;
    }
    SendEntry& e = Add(*plain);
    e.user = ClipRight(record.user);
    // Seconds to hundredths, e.g. 60 becomes 6000; the user name is clipped as SetUserStatus clips
    // it, so RemoveUserEntries matches it.
    e.interval = static_cast<ClockInstant>(record.doNotRepeatSeconds) * 100;
    e.immediate = false;
    e.secondsToWait = secondLook ? record.secondsToWait : 0;
    return true;
}

void SendQueues::RemoveWatched() {
    entries_.remove_if([](const SendEntry& e) { return !e.immediate; });
}

void SendQueues::RemoveUserEntries(std::string_view user) {
    entries_.remove_if([user](const SendEntry& e) { return !e.immediate && e.user == user; });
}

// A record refused by Deciphered is skipped with its own message; the user's other records are
// still added.
void SendQueues::MonitorAddUser(const std::string& user) {
    for (SendRecord& record : watched_.WatchedRecords(user)) {
        record.user = user;
        AddWatched(record, false);
    }
}

// An open reported for a user already present becomes 'C', since 'A' only adds and would duplicate
// that user's entries; a user not yet present is appended with the status as given, even 'D'.
void SendQueues::SetUserStatus(std::string_view user, char status, bool changedWhenPresent) {
    const std::string name = ClipRight(user);
    for (MonitorUser& u : users_) {
        if (u.user == name) {
            u.status = changedWhenPresent ? 'C' : status;
            Post(kOpenUsersChangedEvent);
            return;
        }
    }
    users_.push_back({name, status});
    Post(kOpenUsersChangedEvent);
}

void SendQueues::NoteUserOpened(std::string_view user) {
    SetUserStatus(user, 'A', true);
}

void SendQueues::NoteUserChanged(std::string_view user) {
    SetUserStatus(user, 'C', false);
}

void SendQueues::NoteUserClosed(std::string_view user) {
    SetUserStatus(user, 'D', false);
}

void SendQueues::MonitorProcessQueue() {
    // A decipher message shown while a user is added lets other events run, and one of them
    // may ask for this again: it is then done once more when this run ends.
    if (processing_) {
        processAgain_ = true;
        return;
    }
    processing_ = true;
    // Repeats while a nested call during the pass set processAgain_.
    do {
        processAgain_ = false;
        ProcessUsersOnce();
    } while (processAgain_);
    processing_ = false;
}

void SendQueues::ProcessUsersOnce() {
    if (users_.empty()) {
        RemoveWatched();
        return;
    }
    // Entries are only ever appended while this runs, so indexes stay valid.
    for (size_t i = 0; i < users_.size();) {
        // Copied because MonitorAddUser may run events that append to users_ and reallocate it,
        // and because 'D' erases the element.
        const std::string user = users_[i].user;
        switch (users_[i].status) {
            case 'A':
                // Blanked before the add, so a status set by a nested report during it survives
                // for the next pass.
                users_[i].status = ' ';
                MonitorAddUser(user);
                ++i;
                break;
            case 'C':
                users_[i].status = ' ';
                RemoveUserEntries(user);
                MonitorAddUser(user);
                ++i;
                break;
            case 'D':
                RemoveUserEntries(user);
                // i stays put: the next user has slid into this index.
                users_.erase(users_.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            default:
                ++i;
                break;
        }
    }
}

// The posted event is handled only after this returns, so every user is already marked 'A' by
// then; RemoveWatched first keeps those adds from duplicating entries.
void SendQueues::MonitorStart() {
    Post(kOpenUsersChangedEvent);
    config_.monitoring = true;
    RemoveWatched();
    for (MonitorUser& u : users_) {
        u.status = 'A';
    }
}

void SendQueues::MonitorStop() {
    config_.monitoring = false;
    RemoveWatched();
    // Only one-shot requests can remain here.
    if (!entries_.empty()) {
        Post(kSendNowEvent);
    }
}

}  // namespace ql
