#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace ql {

// The checks of single fields of a form, run as the user accepts a field or leaves it for
// another control of the form. Leaving for Cancel checks nothing (Cancel closes the form
// without checks), nor does the focus going out of the form (to a message box or another
// program). One check at a time: the focus a failed check puts back on its field leaves
// another field, whose check must not answer, or two fields would send the focus to and fro.
class FieldChecks : public QObject {
  public:
    // A check tells the user what is wrong and puts the focus back on its field.
    using Check = std::function<void()>;

    FieldChecks(QWidget& form, QWidget& cancel);

    // Runs `check` whenever the focus leaves `field` (or a control inside it) for another
    // control of the form other than Cancel and `passing` (may be nullptr).
    void WhenLeft(QWidget* field, Check check, QWidget* passing = nullptr);
    // Runs `check` for a field just accepted, unless the focus has gone on to Cancel or out of
    // the form, or another check is running.
    void Accepted(const Check& check);

  private:
    // Whether the focus, now on `to`, stays in the form and is not Cancel or `passing`.
    bool StaysInForm(const QWidget* to, const QWidget* passing) const;
    void Run(const Check& check);

    QWidget& form_;
    QPointer<QWidget> cancel_;
    bool running_ = false;
};

}  // namespace ql
