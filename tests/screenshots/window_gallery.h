#pragma once

#include <QDir>
#include <QWidget>
#include <functional>
#include <vector>

namespace ql {

// One window of the gallery: a name and a function that builds the window with sample data,
// shows it and returns it (nullptr when it could not be built).
struct Shot {
    const char* name;
    std::function<QWidget*(QWidget& caller, const QDir& scratch)> make;
};

// Every window, in an order in which each one's sample data is ready: the frame first.
std::vector<Shot> Shots();

}  // namespace ql
