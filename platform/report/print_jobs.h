#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace ql::report {

// One job for the print system: the queue it goes to, its title, the document (PDF) and the
// job's options ("media", "sides", the options of the printer set-up).
struct PrintJob {
    QString printer;
    QString title;
    QByteArray pdf;
    std::vector<std::pair<QByteArray, QByteArray>> options;
};

// A job's state as the print system reports it, with its printer's (the IPP values: job 3
// pending, 4 held, 5 processing, 6 stopped, 7 canceled, 8 aborted, 9 completed; printer 3 idle,
// 4 processing, 5 stopped; 0 when unknown).
struct PrintJobState {
    int job = 0;
    QString jobMessage;
    int printer = 0;
    QString printerMessage;
};

// What the user is told about job `title` on `printer` in that state; empty while nothing is
// wrong (waiting, printing, held on purpose, done).
QString JobFailureText(const QString& printer, const QString& title, const PrintJobState& state);

// Whether the print system has no more to say about a job in that state.
bool JobStateIsFinal(const PrintJobState& state);

// Hands jobs to the print system (CUPS) on worker threads, so that no window waits for it, and
// follows each job for a while after the print system took it: a stopped queue or a job the
// print system canceled or gave up is told to the user under "Print Error" (through the
// message service, on the GUI thread).
class PrintJobs {
  public:
    using Submitted = std::function<void(bool taken, const QString& error)>;

    explicit PrintJobs(std::chrono::milliseconds followFor = std::chrono::seconds(60));
    // Stops following and waits for the workers.
    ~PrintJobs();
    PrintJobs(const PrintJobs&) = delete;
    PrintJobs& operator=(const PrintJobs&) = delete;

    // Submits the job; `submitted` runs on the GUI thread with the print system's answer.
    void Submit(PrintJob job, Submitted submitted);

  private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };

    void Run(const QByteArray& server, const PrintJob& job, const Submitted& submitted);
    void Follow(const PrintJob& job, int jobId);
    void JoinFinished();

    std::chrono::milliseconds followFor_;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::vector<Worker> workers_;
};

}  // namespace ql::report
