#pragma once

#include <QObject>
#include <QString>
#include <cstdint>

namespace ql {

// The desktop clipboard as the frame and the password windows use it. Tests give the frame a
// clipboard of their own.
class Clipboard {
  public:
    virtual ~Clipboard() = default;
    virtual QString Text() const = 0;
    virtual void SetText(const QString& text) = 0;
    // True when the clipboard holds nothing at all (no text, no image, no other format).
    virtual bool IsEmpty() const = 0;
    // Counts every change of the clipboard's content, in whatever format and by whichever
    // program, this one's own SetText included.
    virtual uint64_t Changes() const = 0;
};

// The application's QClipboard.
class SystemClipboard final : public QObject, public Clipboard {
  public:
    explicit SystemClipboard(QObject* parent = nullptr);
    QString Text() const override;
    void SetText(const QString& text) override;
    bool IsEmpty() const override;
    uint64_t Changes() const override { return changes_; }

  private:
    uint64_t changes_ = 0;
};

}  // namespace ql
