/*
 * A record processor is a window-modal progress window that calls a step function in batches from
 * the event loop. It reports the outcome and the number of records processed through a completion
 * callback. The first test runs a thousand steps in batches of a hundred and watches the progress
 * bar move ten percent per batch. The second test checks that pressing Cancel, or a step that
 * answers Failed, ends the pass early with the matching outcome.
 */
#include "platform/ui/record_processor.h"

#include <gtest/gtest.h>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

namespace ql {
namespace {

TEST(RecordProcessor, HandlesABatchPerTickAndShowsThePercentage) {
    QWidget owner;
    owner.show();
    // Parented to owner, so it is deleted with owner at the end of the test.
    auto* pass = new RecordProcessor(&owner, "Exporting");
    pass->SetTotal(1000);
    pass->SetBatchSize(100);
    int next = 0;
    std::optional<RecordProcessor::Outcome> outcome;
    int64_t processed = 0;
    pass->Start(
        [&] {
            // Calls 0 to 999 continue and the 1001st call answers Finished; the callback still
            // reports 1000, so that finishing call is not counted as a record.
            return next++ < 1000 ? RecordProcessor::Step::Continue
                                 : RecordProcessor::Step::Finished;
        },
        [&](RecordProcessor::Outcome o, int64_t n) {
            outcome = o;
            processed = n;
        });
    EXPECT_TRUE(pass->isVisible());
    EXPECT_EQ(pass->windowModality(), Qt::WindowModal);
    // Nothing runs before the event loop does.
    EXPECT_EQ(next, 0);
    // One round of events handles exactly one batch: 100 calls, and 100 of the total of 1000 puts
    // the bar at 10.
    QApplication::processEvents();
    EXPECT_EQ(next, 100);
    EXPECT_EQ(pass->findChild<QProgressBar*>("progressBar")->value(), 10);
    // QTRY_VERIFY keeps processing events until the other nine batches and the finishing call have
    // run.
    QTRY_VERIFY(outcome.has_value());
    EXPECT_EQ(*outcome, RecordProcessor::Outcome::Completed);
    EXPECT_EQ(processed, 1000);
}

TEST(RecordProcessor, CancelAndFailureEndThePass) {
    // Without fail, only the Cancel button can end the pass, because no total is set and every
    // step continues.
    for (const bool fail : {false, true}) {
        QWidget owner;
        owner.show();
        auto* pass = new RecordProcessor(&owner, "Importing");
        pass->SetBatchSize(10);
        int steps = 0;
        std::optional<RecordProcessor::Outcome> outcome;
        pass->Start(
            [&] {
                ++steps;
                // The 15th call falls in the second batch of ten.
                return fail && steps == 15 ? RecordProcessor::Step::Failed
                                           : RecordProcessor::Step::Continue;
            },
            [&](RecordProcessor::Outcome o, int64_t) { outcome = o; });
        QApplication::processEvents();
        if (!fail) {
            QTest::mouseClick(pass->findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
        }
        QTRY_VERIFY(outcome.has_value());
        EXPECT_EQ(*outcome,
                  fail ? RecordProcessor::Outcome::Failed : RecordProcessor::Outcome::Cancelled);
        // Fewer than 30 calls shows that the pass stopped within a batch or two of the cancel or
        // failure, instead of running on.
        EXPECT_LT(steps, 30);
    }
}

}  // namespace
}  // namespace ql
