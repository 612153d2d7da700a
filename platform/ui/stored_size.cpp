#include "platform/ui/stored_size.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QValidator>

#include "platform/runtime/message_service.h"
#include "platform/storage/schema.h"

namespace ql {
namespace {

constexpr const char* kLimitProperty = "storedSizeBytes";

// Whether a change of the notes from `before` to `after` is taken: it fits, or it is no longer
// than a text that was already too long (one read from a file written before sizes were kept
// so), which can then be shortened. A line entry does the same by itself: after a text its
// validator refused was set, it takes changes until one fits.
bool Takes(const QString& before, const QString& after, int bytes) {
    return FitsStoredSize(after, bytes) || after.toUtf8().size() <= before.toUtf8().size();
}

class StoredSizeValidator : public QValidator {
  public:
    StoredSizeValidator(int bytes, QObject* parent) : QValidator(parent), bytes_(bytes) {}
    State validate(QString& input, int&) const override {
        return FitsStoredSize(input, bytes_) ? Acceptable : Invalid;
    }

  private:
    int bytes_;
};

int LimitOf(const QObject& entry) {
    const QVariant limit = entry.property(kLimitProperty);
    return limit.isValid() ? limit.toInt() : -1;
}

}  // namespace

bool FitsStoredSize(const QString& text, int bytes) {
    // UTF-8 never takes fewer bytes than UTF-16 code units, nor more than three per unit.
    if (text.size() > bytes) {
        return false;
    }
    if (text.size() * 3 <= bytes) {
        return true;
    }
    return text.toUtf8().size() <= bytes;
}

QString LeftToStoredSize(const QString& text, int bytes) {
    // Cut as storage cuts: at the last whole character that fits.
    const QByteArray utf8 = text.toUtf8();
    const std::string_view kept = WholeCharacters(std::string_view(utf8.constData(), utf8.size()),
                                                  size_t(std::max(0, bytes)));
    return QString::fromUtf8(kept.data(), qsizetype(kept.size()));
}

void LimitToStoredSize(QLineEdit& entry, int bytes) {
    entry.setMaxLength(bytes);
    entry.setProperty(kLimitProperty, bytes);
    entry.setValidator(new StoredSizeValidator(bytes, &entry));
}

void LimitToStoredSize(QPlainTextEdit& entry, int bytes) {
    entry.setProperty(kLimitProperty, bytes);
    // The document has no validator: a change that makes it too long is taken back.
    auto accepted = std::make_shared<QString>(entry.toPlainText());
    QObject::connect(&entry, &QPlainTextEdit::textChanged, &entry, [&entry, bytes, accepted] {
        QString text = entry.toPlainText();
        if (Takes(*accepted, text, bytes)) {
            *accepted = std::move(text);
            return;
        }
        const int position = std::min<int>(entry.textCursor().position(), accepted->size());
        const QSignalBlocker block(entry);
        entry.setPlainText(*accepted);
        QTextCursor cursor = entry.textCursor();
        cursor.setPosition(position);
        entry.setTextCursor(cursor);
        QApplication::beep();
    });
}

bool ReplaceIfFits(QLineEdit& entry, const QString& text) {
    if (const int limit = LimitOf(entry); limit >= 0 && !FitsStoredSize(text, limit)) {
        QApplication::beep();
        return false;
    }
    entry.selectAll();
    entry.insert(text);
    return true;
}

bool ReplaceIfFits(QPlainTextEdit& entry, const QString& text) {
    const int limit = LimitOf(entry);
    if (limit >= 0 && !FitsStoredSize(text, limit)) {
        QApplication::beep();
        return false;
    }
    entry.setPlainText(text);
    return true;
}

QString TitleThatFits(const QString& title, int bytes) {
    if (FitsStoredSize(title, bytes)) {
        return title;
    }
    return LeftToStoredSize(title, bytes - 1) + QLatin1Char('*');
}

void FitPickedTitles(QComboBox& titles, int bytes) {
    QObject::connect(&titles, &QComboBox::textActivated, &titles,
                     [&titles, bytes](const QString& title) {
                         if (!FitsStoredSize(title, bytes)) {
                             titles.setEditText(TitleThatFits(title, bytes));
                         }
                     });
}

bool TakeChosenName(QLineEdit& entry, const QString& name) {
    const int limit = LimitOf(entry);
    if (limit >= 0 && !FitsStoredSize(name, limit)) {
        Messages().Show(QObject::tr("Name Too Long"),
                        QObject::tr("The name|%1|is longer than this field holds (%2 bytes; a "
                                    "letter of another alphabet takes two to four).")
                            .arg(name)
                            .arg(limit),
                        MessageIcon::Exclamation, MessageButtons::Ok);
        return false;
    }
    entry.setText(name);
    return true;
}

}  // namespace ql
