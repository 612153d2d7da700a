#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <memory>
#include <optional>

#include "platform/report/print_service.h"

namespace ql::testing {

// Prints `pages` with `choice` through a service that answers before Print returns, and
// answers whether it printed; the service's error text goes to `error` when one is given. A
// service that has not answered yet fails the test with `answersAtOnce`, the reason it should
// have.
inline bool PrintAtOnce(report::PrintService& service,
                        std::shared_ptr<const report::ReportPages> pages,
                        const report::PrinterChoice& choice, const QString& jobName,
                        const char* answersAtOnce, QString* error = nullptr) {
    std::optional<bool> printed;
    service.Print(std::move(pages), choice, jobName, [&](bool ok, const QString& why) {
        printed = ok;
        if (error != nullptr) {
            *error = why;
        }
    });
    EXPECT_TRUE(printed.has_value()) << answersAtOnce;
    return printed.value_or(false);
}

}  // namespace ql::testing
