#pragma once

#include <QString>
#include <functional>
#include <memory>

class QProgressDialog;
class QWidget;

namespace ql {

// How far a piece of work has come, from 0 to 1; safe to call from any thread.
using WorkProgress = std::function<void(double done)>;

// Runs `work` on a thread of its own while a progress window ("workProgress", titled `title`,
// saying `text`) keeps the program's windows from being used, and returns once the work has
// ended. The window shows only when the work takes longer than half a second and has no
// Cancel: what runs here (checking or rebuilding a data file) is best left to finish. The work
// must touch no widget and use connections of its own. In a program without windows the work
// runs on the caller's thread and nothing is shown.
void WorkBehindProgress(const QString& title, const QString& text,
                        const std::function<void(const WorkProgress&)>& work);

// That progress window, not yet shown: `text` wraps onto further lines rather than make the
// window wider than the screen.
std::unique_ptr<QProgressDialog> MakeWorkProgress(const QString& title, const QString& text,
                                                  QWidget* parent);

}  // namespace ql
