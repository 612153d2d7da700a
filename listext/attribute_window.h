#pragma once

#include <QFont>
#include <QPoint>
#include <QString>
#include <functional>

#include "platform/ui/window_manager.h"

class QSpinBox;

namespace ql {

// The small window that edits one number of a list column or of the list box: every
// change of the value is applied at once through `apply`; the close button ends it.
class AttributeWindow : public WindowManager {
    Q_OBJECT

  public:
    struct Setup {
        QString title;
        QString prompt;
        int value = 0;
        int minimum = 0;
        int maximum = 9999;
        QFont font;       // the calling window's font, put on the controls
        QPoint position;  // global top-left
        std::function<void(int)> apply;
    };

    explicit AttributeWindow(Setup setup, QWidget* parent = nullptr);

  protected:
    int Initialize() override;

  private:
    Setup setup_;
    QSpinBox* value_ = nullptr;
};

}  // namespace ql
