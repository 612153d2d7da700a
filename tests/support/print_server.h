#pragma once

#include <cups/cups.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <cstdlib>
#include <optional>

namespace ql::testing {

// Points the print system's client (libcups) at the scheduler listening on `socket`, in this
// thread and in every thread started while it lives, and puts the previous one back at the end.
// A socket where nothing listens keeps a test away from the machine's printers.
class ScopedPrintServer {
  public:
    explicit ScopedPrintServer(const QString& socket) {
        if (const char* old = std::getenv("CUPS_SERVER")) {
            previous_ = QByteArray(old);
        }
        const QByteArray path = QFile::encodeName(socket);
        setenv("CUPS_SERVER", path.constData(), 1);
        cupsSetServer(path.constData());
    }
    ~ScopedPrintServer() {
        if (previous_) {
            setenv("CUPS_SERVER", previous_->constData(), 1);
        } else {
            unsetenv("CUPS_SERVER");
        }
        cupsSetServer(nullptr);
    }
    ScopedPrintServer(const ScopedPrintServer&) = delete;
    ScopedPrintServer& operator=(const ScopedPrintServer&) = delete;

    // A socket path where no scheduler listens.
    static QString Nowhere() { return QStringLiteral("/nonexistent/quillock-tests/cups.sock"); }

  private:
    std::optional<QByteArray> previous_;
};

// A print scheduler (cupsd) of the test's own: its configuration, spool, logs and socket in a
// scratch folder, never the machine's, with one queue that writes each job as a PDF file into
// the folder. Started by Start, ended by its process id when the object goes.
class PrintScheduler {
  public:
    static constexpr char kQueue[] = "QuillockPDF";

    PrintScheduler() = default;
    ~PrintScheduler() { Stop(); }
    PrintScheduler(const PrintScheduler&) = delete;
    PrintScheduler& operator=(const PrintScheduler&) = delete;

    // Starts the scheduler and sets up the queue; false with the reason when it cannot.
    bool Start(QString* why) {
        const QString daemon = QStringLiteral("/usr/sbin/cupsd");
        const QString admin = QStringLiteral("/usr/sbin/lpadmin");
        if (!QFileInfo(daemon).isExecutable() || !QFileInfo(admin).isExecutable()) {
            *why = QStringLiteral(
                "the print scheduler (packages cups-daemon, cups-client) is "
                "not installed");
            return false;
        }
        if (!folder_.isValid()) {
            *why = QStringLiteral("no scratch folder");
            return false;
        }
        // The scheduler's filters run as another user and must reach the spool.
        ::chmod(QFile::encodeName(folder_.path()).constData(), 0711);
        for (const char* sub : {"root", "spool", "cache", "state", "log", "out"}) {
            QDir(folder_.path()).mkdir(QLatin1String(sub));
        }
        ::chmod(QFile::encodeName(Path("out")).constData(), 0711);
        Write("root/cupsd.conf", "LogLevel warn\nListen " + QFile::encodeName(Socket()) +
                                     "\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                                     "<Location />\n  Order allow,deny\n  Allow all\n"
                                     "</Location>\n<Policy default>\n  <Limit All>\n"
                                     "    Order allow,deny\n    Allow all\n  </Limit>\n"
                                     "</Policy>\n");
        Write("root/cups-files.conf",
              "FileDevice Yes\nServerRoot " + Encoded("root") + "\nRequestRoot " +
                  Encoded("spool") + "\nTempDir " + Encoded("spool") + "\nCacheDir " +
                  Encoded("cache") + "\nStateDir " + Encoded("state") + "\nAccessLog " +
                  Encoded("log/access_log") + "\nErrorLog " + Encoded("log/error_log") +
                  "\nPageLog " + Encoded("log/page_log") +
                  "\nDataDir /usr/share/cups\nServerBin /usr/lib/cups\n");
        Write("queue.ppd", kPdfQueuePpd);
        daemon_.setProcessChannelMode(QProcess::MergedChannels);
        daemon_.start(daemon, {QStringLiteral("-f"), QStringLiteral("-c"), Path("root/cupsd.conf"),
                               QStringLiteral("-s"), Path("root/cups-files.conf")});
        if (!daemon_.waitForStarted(10000)) {
            *why = QStringLiteral("cupsd did not start: ") + daemon_.errorString();
            return false;
        }
        pid_ = daemon_.processId();
        QElapsedTimer waited;
        waited.start();
        while (!QFileInfo::exists(Socket())) {
            if (daemon_.state() != QProcess::Running || waited.elapsed() > 15000) {
                *why = QStringLiteral("cupsd did not open its socket: ") + Log();
                return false;
            }
            // Waiting on the process rather than sleeping sees a scheduler that died at start
            // at once: a QProcess learns of its child's end only while it waits or runs events.
            daemon_.waitForFinished(50);
        }
        if (!Admin(admin,
                   {QStringLiteral("-p"), QString::fromLatin1(kQueue), QStringLiteral("-v"),
                    QStringLiteral("file://") + Path("out/job.pdf"), QStringLiteral("-P"),
                    Path("queue.ppd"), QStringLiteral("-E")},
                   why)) {
            return false;
        }
        return true;
    }

    QString Socket() const { return Path("cups.sock"); }
    // Where the queue writes the last job it printed.
    QString Output() const { return Path("out/job.pdf"); }

    // Makes the queue the print system's default printer.
    bool MakeDefault(QString* why) {
        return Admin(QStringLiteral("/usr/sbin/lpadmin"),
                     {QStringLiteral("-d"), QString::fromLatin1(kQueue)}, why);
    }

    // The queue stops printing (jobs wait) or starts again; refuses jobs or takes them again.
    bool Stopped(bool stopped, QString* why) {
        return Admin(
            QString::fromLatin1(stopped ? "/usr/sbin/cupsdisable" : "/usr/sbin/cupsenable"),
            {QString::fromLatin1(kQueue)}, why);
    }
    bool Refusing(bool refusing, QString* why) {
        return Admin(
            QString::fromLatin1(refusing ? "/usr/sbin/cupsreject" : "/usr/sbin/cupsaccept"),
            {QString::fromLatin1(kQueue)}, why);
    }

    // Removes the queue, as an administrator deleting the printer does.
    bool Removed(QString* why) {
        return Admin(QStringLiteral("/usr/sbin/lpadmin"),
                     {QStringLiteral("-x"), QString::fromLatin1(kQueue)}, why);
    }

    // Ends the scheduler by its process id and waits for it.
    void Stop() {
        if (pid_ > 0 && daemon_.state() == QProcess::Running) {
            ::kill(pid_t(pid_), SIGTERM);
            if (!daemon_.waitForFinished(15000)) {
                ::kill(pid_t(pid_), SIGKILL);
                daemon_.waitForFinished(5000);
            }
        }
        pid_ = 0;
    }

    QString Log() const {
        QFile log(Path("log/error_log"));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }

  private:
    // A PDF printer: the document, after the scheduler's own page handling, goes to the device
    // as PDF. Letter and A4 paper, Letter by default.
    static constexpr char kPdfQueuePpd[] =
        "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
        "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n*PCFileName: \"QLPDF.PPD\"\n"
        "*Manufacturer: \"Quillock\"\n*Product: \"(PDF File)\"\n*ModelName: \"PDF File\"\n"
        "*ShortNickName: \"PDF File\"\n*NickName: \"PDF File\"\n*PSVersion: \"(3010.000) 0\"\n"
        "*LanguageLevel: \"3\"\n*ColorDevice: True\n*DefaultColorSpace: RGB\n"
        "*FileSystem: False\n*Throughput: \"1\"\n*LandscapeOrientation: Plus90\n"
        "*TTRasterizer: Type42\n*cupsVersion: 2.4\n"
        "*cupsFilter2: \"application/vnd.cups-pdf application/pdf 0 -\"\n"
        "*OpenUI *PageSize/Page Size: PickOne\n*OrderDependency: 10 AnySetup *PageSize\n"
        "*DefaultPageSize: Letter\n"
        "*PageSize Letter/US Letter: \"<</PageSize[612 792]>>setpagedevice\"\n"
        "*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n*CloseUI: *PageSize\n"
        "*OpenUI *PageRegion: PickOne\n*OrderDependency: 10 AnySetup *PageRegion\n"
        "*DefaultPageRegion: Letter\n"
        "*PageRegion Letter/US Letter: \"<</PageSize[612 792]>>setpagedevice\"\n"
        "*PageRegion A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n*CloseUI: *PageRegion\n"
        "*DefaultImageableArea: Letter\n*ImageableArea Letter/US Letter: \"0 0 612 792\"\n"
        "*ImageableArea A4/A4: \"0 0 595 842\"\n*DefaultPaperDimension: Letter\n"
        "*PaperDimension Letter/US Letter: \"612 792\"\n*PaperDimension A4/A4: \"595 842\"\n";

    QString Path(const char* name) const { return folder_.filePath(QString::fromLatin1(name)); }
    QByteArray Encoded(const char* name) const { return QFile::encodeName(Path(name)); }
    void Write(const char* name, const QByteArray& content) const {
        QFile file(Path(name));
        if (file.open(QIODevice::WriteOnly)) {
            file.write(content);
        }
    }
    bool Admin(const QString& program, QStringList arguments, QString* why) const {
        QProcess tool;
        tool.setProcessChannelMode(QProcess::MergedChannels);
        tool.start(program, QStringList{QStringLiteral("-h"), Socket()} + arguments);
        if (!tool.waitForFinished(30000) || tool.exitCode() != 0) {
            *why = QFileInfo(program).fileName() + QStringLiteral(" failed: ") +
                   QString::fromUtf8(tool.readAll()) + Log();
            return false;
        }
        return true;
    }

    QTemporaryDir folder_{QDir::tempPath() + QStringLiteral("/ql-print-XXXXXX")};
    QProcess daemon_;
    qint64 pid_ = 0;
};

}  // namespace ql::testing
