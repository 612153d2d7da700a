#pragma once

#include <QDir>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

namespace ql {

// One window of the gallery: a name and a function that builds the window with sample data,
// shows it and returns it (nullptr when it could not be built).
struct Shot {
    const char* name;
    std::function<QWidget*(QWidget& caller, const QDir& scratch)> make;
};

// Every window of the programs, built with sample data. The sample programs and data files
// belong to the gallery and end with it, in order, while the QApplication and the program's
// own statics (the data files' registry, the cipher library) still stand.
class WindowGallery {
  public:
    struct Samples;

    WindowGallery();
    ~WindowGallery();
    WindowGallery(const WindowGallery&) = delete;
    WindowGallery& operator=(const WindowGallery&) = delete;

    // Every window, in an order in which each one's sample data is ready: the frame first.
    // The windows use the gallery's samples: close them before the gallery goes.
    std::vector<Shot> Shots();

    // Opens every window in turn over a caller window of its own and, once it has settled,
    // hands it to `look` (nullptr when it could not be built); closes it afterwards.
    void ShowEach(const QDir& scratch, const std::function<void(const Shot&, QWidget*)>& look);

  private:
    std::unique_ptr<Samples> samples_;
};

// Lets the shown windows lay themselves out and place themselves.
void SettleWindows();

}  // namespace ql
