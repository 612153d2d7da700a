#pragma once

#include <QString>

namespace ql {

// The desktop clipboard as the password form and the generator use it, so that tests can
// give the windows a clipboard of their own.
class FormClipboard {
  public:
    virtual ~FormClipboard() = default;
    virtual QString Text() const = 0;
    virtual void SetText(const QString& text) = 0;
};

// The application's clipboard.
class SystemFormClipboard final : public FormClipboard {
  public:
    QString Text() const override;
    void SetText(const QString& text) override;
};

}  // namespace ql
