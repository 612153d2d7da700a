#pragma once

#include <QApplication>

namespace ql::testing {

// The one QApplication of a test program, created on first use and kept to the end of the
// process (widgets of static fixtures may outlive any scope that could own it).
inline QApplication& TestApplication() {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        return *app;
    }
    static int argc = 1;
    static char name[] = "quillock-test";
    static char* argv[] = {name, nullptr};
    return *new QApplication(argc, argv);
}

}  // namespace ql::testing
