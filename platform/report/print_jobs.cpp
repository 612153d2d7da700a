/*
 * Hands report PDFs to CUPS on worker threads and then polls each accepted job, telling the user
 * about failures on the GUI thread. Submit first joins finished workers under the mutex, then
 * starts a thread that runs Run. Run uses Send to create the job and stream the PDF, posts the
 * `submitted` answer to the GUI thread and then calls Follow. Follow polls StateOf until the job
 * fails, reaches a final state, followFor_ runs out or stopping_ is set. The destructor sets
 * stopping_ and joins every worker.
 */
#include "platform/report/print_jobs.h"

#include <cups/cups.h>

#include <QCoreApplication>

#include "platform/runtime/message_service.h"

namespace ql::report {
namespace {

// Each 400 ms wait between polls is slept in 100 ms steps, so a set stopping_ is seen within about
// 100 ms and the destructor's joins return quickly.
constexpr auto kPollStep = std::chrono::milliseconds(100);
constexpr auto kPollEvery = std::chrono::milliseconds(400);

// With no application object the work is dropped, and the callback never runs.
void OnGuiThread(std::function<void()> work) {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
    }
}

QString LastError() {
    return QString::fromUtf8(cupsLastErrorString()).trimmed();
}

// A reason put after ": " in one of our sentences, which ends with its own full stop: the
// print system's texts often end with one too ("... is not accepting jobs.").
QString Reason(QString why) {
    // Example: "printer is not accepting jobs." becomes ": printer is not accepting jobs", so the
    // caller's own full stop is not doubled; an empty or all-dots reason gives an empty string.
    why = why.trimmed();
    while (why.endsWith(u'.')) {
        why.chop(1);
    }
    return why.isEmpty() ? QString() : QStringLiteral(": ") + why;
}

QString TextOf(ipp_t* response, const char* name) {
    ipp_attribute_t* attribute = ippFindAttribute(response, name, IPP_TAG_ZERO);
    // Only the attribute's first value is read; a missing attribute gives an empty string.
    const char* text = attribute != nullptr ? ippGetString(attribute, 0, nullptr) : nullptr;
    return text != nullptr ? QString::fromUtf8(text).trimmed() : QString();
}

int EnumOf(ipp_t* response, const char* name) {
    ipp_attribute_t* attribute = ippFindAttribute(response, name, IPP_TAG_ENUM);
    // A missing attribute gives 0, which PrintJobState takes as unknown.
    return attribute != nullptr ? ippGetInteger(attribute, 0) : 0;
}

// Asks for some attributes of the object at `path` ("/jobs/7", "/printers/QPDF").
ipp_t* Ask(ipp_op_t operation, const char* uriName, const QByteArray& path,
           std::initializer_list<const char*> attributes) {
    char uri[HTTP_MAX_URI];
    httpAssembleURI(HTTP_URI_CODING_ALL, uri, sizeof(uri), "ipp", nullptr, "localhost", 0,
                    path.constData());
    ipp_t* request = ippNewRequest(operation);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, uriName, nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    const std::vector<const char*> names(attributes);
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  int(names.size()), nullptr, names.data());
    // cupsDoRequest frees the request; the response, or null on failure, must be freed by the
    // caller with ippDelete.
    return cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
}

PrintJobState StateOf(const QString& printer, int jobId) {
    PrintJobState state;
    // If either request fails, its fields keep 0 and the empty message.
    if (ipp_t* job = Ask(IPP_OP_GET_JOB_ATTRIBUTES, "job-uri", "/jobs/" + QByteArray::number(jobId),
                         {"job-state", "job-state-message", "job-printer-state-message"})) {
        state.job = EnumOf(job, "job-state");
        state.jobMessage = TextOf(job, "job-state-message");
        if (state.jobMessage.isEmpty()) {
            state.jobMessage = TextOf(job, "job-printer-state-message");
        }
        ippDelete(job);
    }
    if (ipp_t* queue =
            Ask(IPP_OP_GET_PRINTER_ATTRIBUTES, "printer-uri", "/printers/" + printer.toUtf8(),
                {"printer-state", "printer-state-message"})) {
        state.printer = EnumOf(queue, "printer-state");
        state.printerMessage = TextOf(queue, "printer-state-message");
        ippDelete(queue);
    }
    return state;
}

// Whether the print system answers that it has no queue of that name.
bool QueueMissing(const QString& printer) {
    if (ipp_t* queue = Ask(IPP_OP_GET_PRINTER_ATTRIBUTES, "printer-uri",
                           "/printers/" + printer.toUtf8(), {"printer-state"})) {
        ippDelete(queue);
    }
    // Relies on the status of the Ask just made on this thread, so nothing may call CUPS between
    // the two.
    return cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND;
}

// Creates the job and sends its document; the job's number, or 0 with `error` set.
int Send(const PrintJob& job, QString& error) {
    const QByteArray printer = job.printer.toUtf8();
    const QByteArray title = job.title.toUtf8();
    cups_option_t* options = nullptr;
    int count = 0;
    for (const auto& [name, value] : job.options) {
        // cupsAddOption returns the new count; the array is freed right after cupsCreateJob has
        // used it.
        count = cupsAddOption(name.constData(), value.constData(), count, &options);
    }
    const int id =
        cupsCreateJob(CUPS_HTTP_DEFAULT, printer.constData(), title.constData(), count, options);
    cupsFreeOptions(count, options);
    if (id == 0) {
        // A queue removed since Print Setup chose it is told as such; the client library's
        // own text is then the error of a local file it looked for.
        error = QueueMissing(job.printer)
                    ? QStringLiteral(
                          "there is no such printer (it may have been removed); "
                          "choose one with Print Setup")
                    : LastError();
        return 0;
    }
    // The trailing 1 marks this as the job's last document; success is HTTP_STATUS_CONTINUE.
    bool sent = cupsStartDocument(CUPS_HTTP_DEFAULT, printer.constData(), id, title.constData(),
                                  CUPS_FORMAT_PDF, 1) == HTTP_STATUS_CONTINUE;
    constexpr qsizetype kChunk = 64 * 1024;
    // The loop stops at the first failed write. Example: a 150 KiB PDF is written as 64, 64 and 22
    // KiB; an empty PDF writes nothing.
    for (qsizetype at = 0; sent && at < job.pdf.size(); at += kChunk) {
        sent = cupsWriteRequestData(CUPS_HTTP_DEFAULT, job.pdf.constData() + at,
                                    size_t(std::min(kChunk, job.pdf.size() - at))) ==
               HTTP_STATUS_CONTINUE;
    }
    // Called even after a failed write, to end the request on the connection.
    const ipp_status_t finished = cupsFinishDocument(CUPS_HTTP_DEFAULT, printer.constData());
    // Statuses up to IPP_STATUS_OK_CONFLICTING are successes; on any other outcome the job is
    // cancelled so no half-sent job stays queued.
    if (!sent || finished > IPP_STATUS_OK_CONFLICTING) {
        error = LastError();
        cupsCancelJob2(CUPS_HTTP_DEFAULT, printer.constData(), id, 0);
        return 0;
    }
    return id;
}

}  // namespace

QString JobFailureText(const QString& printer, const QString& title, const PrintJobState& state) {
    // A cancelled or aborted job gives the job's message, or else the printer's, as the reason.
    if (state.job == IPP_JSTATE_CANCELED || state.job == IPP_JSTATE_ABORTED) {
        const QString why = !state.jobMessage.isEmpty() ? state.jobMessage : state.printerMessage;
        return QStringLiteral("The printer %1 did not print the report \"%2\"%3.")
            .arg(printer, title, Reason(why));
    }
    // Example: printer 5 (stopped) with job 3 (pending) gives the stopped text, while a held,
    // completed or unknown job gives none. In the sentence %3 comes before %2, but arg fills them
    // by number.
    if (state.job == IPP_JSTATE_STOPPED ||
        (state.printer == IPP_PSTATE_STOPPED && state.job != IPP_JSTATE_HELD &&
         state.job != IPP_JSTATE_COMPLETED && state.job != 0)) {
        return QStringLiteral(
                   "The printer %1 is stopped%3: the report \"%2\" waits in its queue until the "
                   "printer is started again.")
            .arg(printer, title,
                 state.printerMessage.isEmpty()
                     ? QString()
                     : QStringLiteral(" (%1)").arg(state.printerMessage));
    }
    return {};
}

bool JobStateIsFinal(const PrintJobState& state) {
    // Cancelled (7), aborted (8) and completed (9) are the states at or above cancelled.
    return state.job >= IPP_JSTATE_CANCELED;
}

PrintJobs::PrintJobs(std::chrono::milliseconds followFor) : followFor_(followFor) {}

PrintJobs::~PrintJobs() {
    // stopping_ is set before the lock, so Follow loops end while the destructor waits. Holding
    // mutex_ keeps Submit from adding workers during the joins.
    stopping_ = true;
    std::lock_guard lock(mutex_);
    for (Worker& worker : workers_) {
        worker.thread.join();
    }
}

void PrintJobs::JoinFinished() {
    // Runs under mutex_; a flagged thread has only its return left, so its join is short.
    std::erase_if(workers_, [](Worker& worker) {
        if (!worker.finished->load()) {
            return false;
        }
        worker.thread.join();
        return true;
    });
}

void PrintJobs::Submit(PrintJob job, Submitted submitted) {
    // A worker thread keeps its own connection, made to the server this thread uses.
    const QByteArray server(cupsServer());
    // The server is read on the calling thread because CUPS keeps its settings per thread; the
    // worker applies it with cupsSetServer.
    std::lock_guard lock(mutex_);
    JoinFinished();
    auto finished = std::make_shared<std::atomic<bool>>(false);
    std::thread thread(
        [this, server, job = std::move(job), submitted = std::move(submitted), finished] {
            Run(server, job, submitted);
            *finished = true;
        });
    workers_.push_back(Worker{std::move(thread), finished});
}

void PrintJobs::Run(const QByteArray& server, const PrintJob& job, const Submitted& submitted) {
    cupsSetServer(server.constData());
    QString error;
    const int id = Send(job, error);
    // A failed Send is answered with the sentence built here, and that job is not followed.
    if (id == 0) {
        const QString text =
            QStringLiteral("The report \"%1\" could not be sent to the printer %2%3.")
                .arg(job.title, job.printer, Reason(error));
        OnGuiThread([submitted, text] { submitted(false, text); });
        return;
    }
    OnGuiThread([submitted] { submitted(true, QString()); });
    Follow(job, id);
}

void PrintJobs::Follow(const PrintJob& job, int jobId) {
    // The deadline is fixed once, from followFor_ (60 s by default).
    const auto until = std::chrono::steady_clock::now() + followFor_;
    while (!stopping_ && std::chrono::steady_clock::now() < until) {
        const PrintJobState state = StateOf(job.printer, jobId);
        const QString failure = JobFailureText(job.printer, job.title, state);
        // A failure is shown only once; following then ends, so a job left waiting in a stopped
        // queue is not reported again.
        if (!failure.isEmpty()) {
            OnGuiThread([failure] {
                Messages().Show(QStringLiteral("Print Error"), failure, MessageIcon::Stop,
                                MessageButtons::Ok);
            });
            return;
        }
        // A final state without a failure text means the job completed.
        if (JobStateIsFinal(state)) {
            return;
        }
        const auto next = std::chrono::steady_clock::now() + kPollEvery;
        while (!stopping_ && std::chrono::steady_clock::now() < next) {
            std::this_thread::sleep_for(kPollStep);
        }
    }
}

}  // namespace ql::report
