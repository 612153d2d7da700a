#include "core/cipher/convert_encryption_type.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <memory>

#include "platform/runtime/ini_file_manager.h"
#include "platform/runtime/message_service.h"

namespace ql {
namespace {

const QString kProcedureName = QStringLiteral("ConvertEncryptionType");

// Keeps the progress window's place in the window-position file whenever the user moves or
// sizes it (it is already hidden when the pass ends).
class PositionKeeper : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
            if (auto* window = qobject_cast<QWidget*>(watched)) {
                SaveWindowPosition(kProcedureName, *window);
            }
        }
        return false;
    }
};

QString PercentText(int64_t handled, int64_t total) {
    const int64_t percent = total > 0 ? std::min<int64_t>(100, handled * 100 / total) : 0;
    return QStringLiteral("%1% Completed").arg(percent);
}

// Tells why a conversion did not complete. A write that failed names the file the user knows
// (the view the pass reads through is no file of his), with the storage layer's own words for
// what went wrong: a full disk says so.
void ReportFailure(const EncryptionConversion& conversion, const ConversionServices& services) {
    ErrorManager& errors = services.errors;
    switch (conversion.failure()) {
        case EncryptionConversion::Failure::Storage: {
            const StorageError& error = conversion.StorageFailure();
            errors.SetFile(services.passwords.ErrorText());
            errors.SetError(error.Number(), QString::fromStdString(error.message));
            errors.SetDriverError(QString::number(error.driverCode),
                                  QString::fromStdString(error.driverText));
            errors.Report(kErrorRecordNotUpdated);
            break;
        }
        case EncryptionConversion::Failure::Cipher:
            Messages().Show(QStringLiteral("Processing Records"),
                            QString::fromStdString(conversion.CipherFailure()), MessageIcon::Stop,
                            MessageButtons::Ok);
            break;
        case EncryptionConversion::Failure::CipherChanged:
            Messages().Show(
                QStringLiteral("Processing Records"),
                QStringLiteral("The encryption type was changed to %1 by another program while "
                               "this window was open, so nothing was converted.|Choose the "
                               "encryption type again.")
                    .arg(QString::fromLatin1(CipherMethodName(conversion.StoredType()))),
                MessageIcon::Stop, MessageButtons::Ok);
            break;
        case EncryptionConversion::Failure::Setting:  // the settings store has told it
        case EncryptionConversion::Failure::None:
            break;
    }
}

// The end of every run that got as far as starting: the failure, the count, the file.
// The conversion is destroyed (its view let go) before Passwords may be closed.
void EndConversion(std::unique_ptr<EncryptionConversion>& conversion,
                   RecordProcessor::Outcome outcome, bool closePasswords,
                   const ConversionServices& services, const ConversionDoneHandler& done) {
    if (outcome == RecordProcessor::Outcome::Completed && !conversion->Finish()) {
        outcome = RecordProcessor::Outcome::Failed;
    }
    conversion->Abandon();
    if (outcome == RecordProcessor::Outcome::Failed) {
        ReportFailure(*conversion, services);
    }
    const ConversionResult result{outcome, conversion->Converted(), conversion->StoredType()};
    std::string text = ConversionCompleteMessage(size_t(result.converted), conversion->OldType(),
                                                 conversion->NewType());
    // A run that did not finish changed nothing; neither the count alone nor the title of a
    // complete run would say so.
    QString title = QStringLiteral("Conversion Complete");
    if (outcome != RecordProcessor::Outcome::Completed) {
        title = outcome == RecordProcessor::Outcome::Cancelled
                    ? QStringLiteral("Conversion Cancelled")
                    : QStringLiteral("Conversion Failed");
        text += outcome == RecordProcessor::Outcome::Cancelled ? "|The conversion was cancelled"
                                                               : "|The conversion did not finish";
        text += ": the records stay under the old encryption type (" +
                std::string(CipherMethodName(conversion->StoredType())) + ").";
    }
    Messages().Show(title, QString::fromStdString(text), MessageIcon::None, MessageButtons::Ok);
    conversion.reset();
    if (closePasswords) {
        services.passwords.Close();
    }
    services.errors.PopProcedure(kProcedureName);
    if (done) {
        done(result);
    }
}

}  // namespace

void ConvertEncryptionType(int32_t oldType, int32_t newType, QWidget* caller,
                           const ConversionServices& services, ConversionDoneHandler done) {
    if (oldType == newType) {
        if (done) {
            done({RecordProcessor::Outcome::Completed, 0, oldType});
        }
        return;
    }
    services.errors.PushProcedure(kProcedureName);
    const bool closePasswords = !services.passwords.IsOpen();
    if (services.passwords.EnsureFileOpen() != CompletionLevel::Benign) {
        services.errors.PopProcedure(kProcedureName);
        if (done) {
            done({RecordProcessor::Outcome::Failed, 0, oldType});
        }
        return;
    }

    // Shared by the pass's step and its end; the end destroys the conversion.
    auto run = std::make_shared<std::unique_ptr<EncryptionConversion>>(
        std::make_unique<EncryptionConversion>(
            services.passwords, services.settings, services.cipherKey, oldType, newType,
            services.library, size_t(std::max(services.batchSize, 1))));
    EncryptionConversion* conversion = run->get();
    if (!conversion->Begin()) {
        EndConversion(*run, RecordProcessor::Outcome::Failed, closePasswords, services, done);
        return;
    }

    auto* processor = new RecordProcessor(caller, QStringLiteral("Processing Records"));
    processor->SetBatchSize(services.batchSize);
    processor->SetTotal(conversion->Total());
    processor->SetText(PercentText(0, conversion->Total()));
    auto* prompt = new QLabel(QStringLiteral("Updating Encryption Method"), processor);
    prompt->setObjectName(QStringLiteral("progressPrompt"));
    if (auto* layout = qobject_cast<QVBoxLayout*>(processor->layout())) {
        layout->insertWidget(0, prompt);
    }
    GlobalIniManager().RestoreWindowPosition(kProcedureName, *processor);
    processor->installEventFilter(new PositionKeeper(processor));

    processor->Start(
        [conversion, processor, shown = PercentText(0, conversion->Total())]() mutable {
            const RecordProcessor::Step step = conversion->Next();
            const QString text = PercentText(conversion->Handled(), conversion->Total());
            if (text != shown) {
                shown = text;
                processor->SetText(text);
            }
            return step;
        },
        [run, closePasswords, services, done](RecordProcessor::Outcome outcome, int64_t) {
            EndConversion(*run, outcome, closePasswords, services, done);
        });
}

}  // namespace ql
