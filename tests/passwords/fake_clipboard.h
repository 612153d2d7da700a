#pragma once

#include <QString>

#include "platform/ui/clipboard.h"

namespace ql::testing {

// A clipboard held in memory; an image stands for any content that is not text.
class FakeClipboard final : public Clipboard {
  public:
    QString Text() const override { return text_; }
    void SetText(const QString& text) override {
        text_ = text;
        image_ = false;
        ++changes_;
        ++sets_;
    }
    bool IsEmpty() const override { return text_.isEmpty() && !image_; }
    uint64_t Changes() const override { return changes_; }

    // Another program puts something on the clipboard.
    void Copy(const QString& text) {
        text_ = text;
        image_ = false;
        ++changes_;
    }
    void CopyImage() {
        text_.clear();
        image_ = true;
        ++changes_;
    }
    bool HoldsImage() const { return image_; }
    // How often this program set the clipboard.
    int Sets() const { return sets_; }

  private:
    QString text_;
    bool image_ = false;
    uint64_t changes_ = 0;
    int sets_ = 0;
};

}  // namespace ql::testing
