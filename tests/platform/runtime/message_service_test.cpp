/*
 * Tests the message services behind Messages(). The scripted service answers from a queue and logs
 * each request, the console service writes to a stream and chooses the answer that stops, and a
 * scoped object makes another service current. Filters are converted for Qt file dialogs, and the
 * Qt service shows real QMessageBox dialogs. The Qt tests start boxes modally and use zero-delay
 * timers, which fire inside the box's own event loop, to inspect and answer them. The last tests
 * end the program from inside nested loops, check that no box is deleted while shown whichever
 * window closes, and answer every waiting box as Escape would.
 */
#include "platform/runtime/message_service.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>

#include "platform/runtime/console_message_service.h"
#include "platform/runtime/qt_message_service.h"
#include "platform/runtime/scripted_message_service.h"
#include "support/test_application.h"
#include "support/wait_until.h"

namespace ql {
namespace {

TEST(ScriptedMessageService, AnswersFromTheQueueAndLogsWhatWasShown) {
    ScriptedMessageService script;
    // A queued answer is used first. With the queue empty the default answers, and a default
    // outside the set gives way to the set's first button.
    script.Answer(MessageButton::No);
    EXPECT_EQ(script.Show("Invalid Key", "Key file is invalid.|Rebuild?", MessageIcon::Question,
                          MessageButtons::YesNo, MessageButton::Yes),
              MessageButton::No);
    // Queue empty: the default button answers.
    EXPECT_EQ(script.Show("Write Error", "Could not write.", MessageIcon::Stop,
                          MessageButtons::RetryAbort, MessageButton::Abort),
              MessageButton::Abort);
    // A default that the set does not offer falls back to the set's first button.
    EXPECT_EQ(
        script.Show("T", "x", MessageIcon::None, MessageButtons::RetryCancel, MessageButton::Yes),
        MessageButton::Retry);

    ASSERT_EQ(script.Shown().size(), 3u);
    const MessageRequest& first = script.Shown()[0].request;
    EXPECT_EQ(first.title, "Invalid Key");
    EXPECT_EQ(first.text, "Key file is invalid.|Rebuild?");
    EXPECT_EQ(first.icon, MessageIcon::Question);
    EXPECT_EQ(first.buttons, MessageButtons::YesNo);
    EXPECT_EQ(first.defaultButton, MessageButton::Yes);
    EXPECT_EQ(script.Shown()[0].answer, MessageButton::No);
    // The log keeps the default actually used, Retry, not the Yes that was asked for.
    EXPECT_EQ(script.Shown()[2].request.defaultButton, MessageButton::Retry);

    // Scripting an answer the box does not offer is reported, not silently used.
    script.Answer(MessageButton::Yes);
    // Yes is queued for an Ok-only box, so Show throws instead of returning it.
    EXPECT_THROW(script.Show("T", "x", MessageIcon::None, MessageButtons::Ok), std::logic_error);
}

TEST(ScriptedMessageService, FileDialogsAndHalt) {
    ScriptedMessageService script;
    // File answers are queued in order: a path, then nullopt for a cancelled dialog. The third,
    // unscripted dialog also gives nullopt, and all three are logged.
    script.AnswerFile(QStringLiteral("/tmp/a.syn"));
    script.AnswerFile(std::nullopt);
    EXPECT_EQ(script.SaveFile("File to Send to...", "Synchronization Files|*.SYN"), "/tmp/a.syn");
    EXPECT_EQ(script.OpenFile("File to Receive from...", "Synchronization Files|*.SYN"),
              std::nullopt);
    EXPECT_EQ(script.OpenFile("Unscripted", "*.*"), std::nullopt);
    ASSERT_EQ(script.FileDialogs().size(), 3u);
    EXPECT_EQ(script.FileDialogs()[0].kind, FileDialogRequest::Kind::Save);
    EXPECT_EQ(script.FileDialogs()[0].title, "File to Send to...");
    EXPECT_EQ(script.FileDialogs()[1].kind, FileDialogRequest::Kind::Open);
    EXPECT_EQ(script.PendingAnswers(), 0u);

    EXPECT_FALSE(script.Ended());
    // Halt logs its text as a stop box, marks the service ended and uses exit code 1 when none is
    // given.
    script.Halt("Disk Error");
    EXPECT_TRUE(script.Ended());
    EXPECT_EQ(script.ExitCode(), 1);
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Shown()[0].request.text, "Disk Error");
    EXPECT_EQ(script.Shown()[0].request.icon, MessageIcon::Stop);

    // A halt without text shows nothing more.
    ScriptedMessageService quiet;
    // Halt with empty text logs no box but keeps its exit code.
    quiet.Halt({}, 3);
    EXPECT_TRUE(quiet.Shown().empty());
    EXPECT_EQ(quiet.ExitCode(), 3);
}

// With nobody to answer, every message is written at once and every question takes the
// answer that stops rather than the one that goes on.
TEST(ConsoleMessageService, WritesEachMessageAndNeverAgreesForAPerson) {
    // A temporary file stands in for the console so the test can read back what was written.
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    ConsoleMessageService console(out);
    // The answer for each set is the one that stops: Cancel, No or Abort whenever the set has one,
    // and Ok only when Ok is all there is.
    const std::pair<MessageButtons, MessageButton> answers[] = {
        {MessageButtons::Ok, MessageButton::Ok},
        {MessageButtons::OkCancel, MessageButton::Cancel},
        {MessageButtons::YesNo, MessageButton::No},
        {MessageButtons::YesNoCancel, MessageButton::Cancel},
        {MessageButtons::RetryAbort, MessageButton::Abort},
        {MessageButtons::RetryCancel, MessageButton::Cancel},
    };
    for (const auto& [buttons, answer] : answers) {
        // The first button of each set is passed as the default, and the console ignores it.
        EXPECT_EQ(console.Show("Cannot ADD to x.csv", "Error #5 - denied|Try again?",
                               MessageIcon::Stop, buttons, ButtonsOf(buttons).front()),
                  answer);
    }
    // No one can pick a file, so SaveFile gives nullopt.
    EXPECT_EQ(console.SaveFile("File to Send to...", "Synchronization Files|*.SYN", "a.SYN"),
              std::nullopt);
    EXPECT_FALSE(console.EndRequested());
    console.Halt("Disk Error", 2);
    // EndRequested is false before Halt and then holds the code Halt was given.
    EXPECT_EQ(console.EndRequested(), 2);

    // Rewind before reading; the 4096-byte buffer is cut to the number of bytes actually read.
    std::rewind(out);
    std::string written(4096, '\0');
    written.resize(std::fread(written.data(), 1, written.size(), out));
    std::fclose(out);
    std::string expected;
    for (size_t i = 0; i < std::size(answers); ++i) {
        // Each Show writes "title: text" with "|" turned into a line break; the answer and the
        // file dialog write nothing.
        expected += "Cannot ADD to x.csv: Error #5 - denied\nTry again?\n";
    }
    // Halt writes the application name, then the text.
    expected += QCoreApplication::applicationName().toStdString() + ": Disk Error\n";
    EXPECT_EQ(written, expected);
}

TEST(MessageServiceAccessor, ScopedServiceIsCurrentAndRestored) {
    MessageService* standard = &Messages();
    // Without a scope in place, Messages() is the Qt service.
    EXPECT_NE(dynamic_cast<QtMessageService*>(standard), nullptr);
    {
        ScriptedMessageService script;
        ScopedMessageService scope(script);
        EXPECT_EQ(&Messages(), &script);
        {
            ScriptedMessageService inner;
            ScopedMessageService innerScope(inner);
            EXPECT_EQ(&Messages(), &inner);
        }
        EXPECT_EQ(&Messages(), &script);
    }
    EXPECT_EQ(&Messages(), standard);
}

TEST(QtFileFilter, ConvertsDescriptionPatternPairs) {
    // "|" separates descriptions from patterns and ";" separates patterns, which become
    // blank-separated. Pairs are joined with ";;", a lone pattern describes itself, and an empty
    // filter stays empty.
    const std::pair<QString, QString> cases[] = {
        {"Synchronization Files|*.SYN", "Synchronization Files (*.SYN)"},
        {"Text|*.txt;*.csv|All Files|*.*", "Text (*.txt *.csv);;All Files (*.*)"},
        {"*.tps", "*.tps (*.tps)"},
        {"", ""},
    };
    for (const auto& [runtime, qt] : cases) {
        EXPECT_EQ(QtFileFilter(runtime), qt) << runtime.toStdString();
    }
}

// Drives a real QMessageBox offscreen: checks what it shows, then presses a button.
class QtMessageBoxTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { testing::TestApplication(); }

    // Runs `show` while a timer inspects the modal box and closes it with `act`.
    MessageButton ShowAndAct(const MessageRequest& request, std::function<void(QMessageBox&)> act) {
        // Set only when the timer ran while the box was modal, which shows the inspection really
        // happened.
        bool inspected = false;
        // A zero-delay timer fires once Show has entered the box's modal loop, when
        // activeModalWidget is that box.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            inspected = true;
            seenText_ = box->text();
            seenTitle_ = box->windowTitle();
            seenIcon_ = box->icon();
            seenButtons_ = box->standardButtons();
            // Maps the default push button back to its standard-button value for comparison.
            seenDefault_ = box->standardButton(box->defaultButton());
            act(*box);
        });
        QtMessageService qt;
        const MessageButton pressed = qt.Show(request);
        EXPECT_TRUE(inspected);
        return pressed;
    }

    QString seenText_;
    QString seenTitle_;
    QMessageBox::Icon seenIcon_ = QMessageBox::NoIcon;
    QMessageBox::StandardButtons seenButtons_;
    QMessageBox::StandardButton seenDefault_ = QMessageBox::NoButton;
};

TEST_F(QtMessageBoxTest, ShowsTheRequestAndReturnsTheButtonPressed) {
    struct Case {
        MessageIcon icon;
        QMessageBox::Icon qtIcon;
        MessageButtons buttons;
        QMessageBox::StandardButtons qtButtons;
        MessageButton defaultButton;
        QMessageBox::StandardButton qtDefault;
        QMessageBox::StandardButton click;  // NoButton: close with Escape
        MessageButton expected;
    };
    using B = QMessageBox;
    // Icons map Stop to Critical, Question to Question, Exclamation to Warning, Information to
    // Information and None to NoIcon. Escape gives No for YesNo, Cancel for YesNoCancel and
    // RetryCancel, and Ignore for YesNoIgnore.
    const Case cases[] = {
        {MessageIcon::Stop, B::Critical, MessageButtons::Ok, B::Ok, MessageButton::Ok, B::Ok, B::Ok,
         MessageButton::Ok},
        {MessageIcon::Question, B::Question, MessageButtons::YesNo, B::Yes | B::No,
         MessageButton::No, B::No, B::Yes, MessageButton::Yes},
        {MessageIcon::Question, B::Question, MessageButtons::YesNo, B::Yes | B::No,
         MessageButton::Yes, B::Yes, B::NoButton, MessageButton::No},
        {MessageIcon::Exclamation, B::Warning, MessageButtons::YesNoCancel,
         B::Yes | B::No | B::Cancel, MessageButton::Yes, B::Yes, B::NoButton,
         MessageButton::Cancel},
        {MessageIcon::Exclamation, B::Warning, MessageButtons::YesNoIgnore,
         B::Yes | B::No | B::Ignore, MessageButton::No, B::No, B::Ignore, MessageButton::Ignore},
        {MessageIcon::Exclamation, B::Warning, MessageButtons::YesNoIgnore,
         B::Yes | B::No | B::Ignore, MessageButton::No, B::No, B::NoButton, MessageButton::Ignore},
        {MessageIcon::Exclamation, B::Warning, MessageButtons::RetryAbort, B::Retry | B::Abort,
         MessageButton::Abort, B::Abort, B::Retry, MessageButton::Retry},
        {MessageIcon::Information, B::Information, MessageButtons::RetryCancel,
         B::Retry | B::Cancel, MessageButton::Cancel, B::Cancel, B::NoButton,
         MessageButton::Cancel},
        {MessageIcon::None, B::NoIcon, MessageButtons::OkCancel, B::Ok | B::Cancel,
         MessageButton::Ok, B::Ok, B::Cancel, MessageButton::Cancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.buttons));
        const MessageRequest request{"Title", "First line|second line", c.icon, c.buttons,
                                     c.defaultButton};
        const MessageButton pressed = ShowAndAct(request, [&](QMessageBox& box) {
            if (c.click == B::NoButton) {
                box.reject();  // what Escape and the close box do
            } else {
                // Clicks the standard button that the row names.
                box.button(c.click)->click();
            }
        });
        EXPECT_EQ(pressed, c.expected);
        EXPECT_EQ(seenTitle_, "Title");
        // The "|" in the request shows as a line break in the box.
        EXPECT_EQ(seenText_, "First line\nsecond line");
        EXPECT_EQ(seenIcon_, c.qtIcon);
        EXPECT_EQ(seenButtons_, c.qtButtons);
        EXPECT_EQ(seenDefault_, c.qtDefault);
    }
}

TEST_F(QtMessageBoxTest, EveryButtonHasItsOwnKeyboardMark) {
    struct Case {
        MessageButtons buttons;
        Qt::Key key;  // the mark of the last button
        MessageButton expected;
    };
    const Case cases[] = {
        {MessageButtons::Ok, Qt::Key_O, MessageButton::Ok},
        {MessageButtons::OkCancel, Qt::Key_C, MessageButton::Cancel},
        {MessageButtons::YesNo, Qt::Key_N, MessageButton::No},
        {MessageButtons::YesNoCancel, Qt::Key_C, MessageButton::Cancel},
        {MessageButtons::YesNoIgnore, Qt::Key_I, MessageButton::Ignore},
        {MessageButtons::RetryAbort, Qt::Key_A, MessageButton::Abort},
        {MessageButtons::RetryCancel, Qt::Key_C, MessageButton::Cancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.buttons));
        QStringList marks;
        const MessageButton pressed =
            ShowAndAct({"Question", "Go on?", MessageIcon::Question, c.buttons, MessageButton::Ok},
                       [&](QMessageBox& box) {
                           for (QAbstractButton* button : box.buttons()) {
                               const QString text = button->text();
                               // Qt marks a button's keyboard letter with a preceding &, so the
                               // letter after it is the mark.
                               const qsizetype mark = text.indexOf(QLatin1Char('&'));
                               EXPECT_GE(mark, 0) << text.toStdString() << " has no keyboard mark";
                               marks << text.mid(mark + 1, 1).toLower();
                           }
                           // The key press reaches the box only while it is the active window.
                           QApplication::setActiveWindow(&box);
                           QTest::keyClick(&box, c.key, Qt::AltModifier);
                           // A button pressed by its mark is let go a moment later.
                           if (!testing::WaitUntil([&] { return !box.isVisible(); }, 3000)) {
                               ADD_FAILURE() << "the mark pressed nothing";
                               box.reject();
                           }
                       });
        EXPECT_EQ(pressed, c.expected);
        marks.removeDuplicates();
        // After duplicates are removed, one mark per button must remain, so no two buttons share a
        // letter.
        EXPECT_EQ(marks.size(), qsizetype(ButtonsOf(c.buttons).size())) << "the marks differ";
    }
}

TEST_F(QtMessageBoxTest, ABoxIsWideEnoughForItsTitle) {
    for (const char* title : {"Access Denied", "A much longer title than the message it carries"}) {
        SCOPED_TRACE(title);
        int width = 0;
        int titleWidth = 0;
        ShowAndAct({title, "No.", MessageIcon::Stop, MessageButtons::Ok, MessageButton::Ok},
                   [&](QMessageBox& box) {
                       // Events are processed first, so the box has its final layout before its
                       // width is read.
                       QApplication::processEvents();
                       width = box.width();
                       titleWidth = box.fontMetrics().horizontalAdvance(box.windowTitle());
                       box.button(QMessageBox::Ok)->click();
                   });
        // The title bar also holds the window manager's buttons.
        EXPECT_GE(width, titleWidth + 100);
    }
}

TEST_F(QtMessageBoxTest, EndProgramEndsTheRunningLoopOrTheNextOne) {
    QtMessageService qt;
    // Asked before the event loop runs: the loop ends as soon as it starts.
    qt.EndProgram(7);
    EXPECT_EQ(QApplication::exec(), 7);
    // Asked from inside the loop, even from within a modal box's own loop.
    QTimer::singleShot(0, [] {
        QTimer::singleShot(0, [] { QtMessageService().EndProgram(3); });
        QMessageBox box;
        box.exec();
    });
    EXPECT_EQ(QApplication::exec(), 3);
}

// A box waits over a window while a second box waits inside its loop (two windows finishing at
// once, each telling "Done"). Whichever of the two windows closes meanwhile, in whatever order
// with the answers to the boxes, no box is deleted while it is shown: each Show returns what
// was pressed, and each box goes only once it has been answered.
TEST_F(QtMessageBoxTest, NoBoxIsDeletedWhileShownWhicheverWindowClosesMeanwhile) {
    enum Step { CloseFirst, CloseSecond, AnswerOuter, AnswerInner };
    // The steps start in sorted order, so next_permutation visits every one of the 24 orders of
    // the four.
    std::array<Step, 4> order = {CloseFirst, CloseSecond, AnswerOuter, AnswerInner};
    int orders = 0;
    do {
        SCOPED_TRACE(::testing::Message()
                     << "order " << order[0] << order[1] << order[2] << order[3]);
        ++orders;
        // QPointer becomes null when WA_DeleteOnClose deletes the window on close.
        QPointer<QWidget> first = new QWidget;
        QPointer<QWidget> second = new QWidget;
        for (QWidget* window : {first.data(), second.data()}) {
            window->setAttribute(Qt::WA_DeleteOnClose);
            window->show();
        }
        // The first window is made active so the outer box opens over it.
        QApplication::setActiveWindow(first);
        QPointer<QMessageBox> boxes[2];  // the outer box, the inner one
        bool answered[2] = {false, false};
        bool deletedWhileShown = false;
        // take records the current modal box. Its finished signal marks it answered, and its
        // destroyed signal flags a deletion that came before an answer.
        const auto take = [&](int which) {
            boxes[which] = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_TRUE(boxes[which]);
            QObject::connect(boxes[which], &QDialog::finished,
                             [&, which] { answered[which] = true; });
            QObject::connect(boxes[which], &QObject::destroyed, [&, which] {
                deletedWhileShown = deletedWhileShown || !answered[which];
            });
        };
        // The steps run one by one from the innermost loop that is running.
        std::function<void(size_t)> run = [&](size_t step) {
            if (step == order.size()) {
                return;
            }
            switch (order[step]) {
                case CloseFirst:
                    if (first) {
                        first->close();
                    }
                    break;
                case CloseSecond:
                    if (second) {
                        second->close();
                    }
                    break;
                case AnswerOuter:
                case AnswerInner: {
                    QMessageBox* box = boxes[order[step] == AnswerOuter ? 0 : 1];
                    if (box != nullptr) {
                        box->button(QMessageBox::Ok)->click();
                    }
                    break;
                }
            }
            QTimer::singleShot(0, [&, step] { run(step + 1); });
        };
        QtMessageService qt;
        MessageButton inner = MessageButton::Cancel;
        // Fires inside the outer box's loop. It records that box, makes the second window active
        // and schedules taking the inner box and starting the steps. It then opens the inner box,
        // whose loop nests inside the outer one.
        QTimer::singleShot(0, [&] {
            take(0);
            // The second window finishes while the first one's box waits.
            QApplication::setActiveWindow(second);
            QTimer::singleShot(0, [&] {
                take(1);
                run(0);
            });
            inner = qt.Show({"Done", "Second", MessageIcon::Information, MessageButtons::Ok,
                             MessageButton::Ok});
        });
        const MessageButton outer = qt.Show(
            {"Done", "First", MessageIcon::Information, MessageButtons::Ok, MessageButton::Ok});
        // The steps after the last answer run now.
        EXPECT_TRUE(testing::WaitUntil([&] { return first.isNull() && second.isNull(); }, 3000));
        EXPECT_EQ(outer, MessageButton::Ok);
        EXPECT_EQ(inner, MessageButton::Ok);
        EXPECT_FALSE(deletedWhileShown);
        EXPECT_TRUE(boxes[0].isNull() && boxes[1].isNull());
        // No box is left waiting once both calls have returned.
        EXPECT_FALSE(qt.EndWaitingDialogs());
    } while (std::next_permutation(order.begin(), order.end()));
    EXPECT_EQ(orders, 24);
}

// At a termination signal the boxes still waiting are answered as Escape answers them, the
// inner one first; the service tells that they are waiting until each has returned.
TEST_F(QtMessageBoxTest, EndWaitingDialogsAnswersEveryBoxAsEscapeDoes) {
    QtMessageService qt;
    // With no box open, nothing is waiting.
    EXPECT_FALSE(qt.EndWaitingDialogs());
    MessageButton inner = MessageButton::Ok;
    bool waitingAtTheEnd = false;
    QTimer::singleShot(0, [&] {
        // Runs inside the inner box's loop while both boxes wait. EndWaitingDialogs reports true
        // and rejects both, so the YesNo box gives No and the RetryCancel box gives Cancel.
        QTimer::singleShot(0, [&] { waitingAtTheEnd = qt.EndWaitingDialogs(); });
        inner = qt.Show({"Question", "Go on?", MessageIcon::Question, MessageButtons::YesNo,
                         MessageButton::Yes});
    });
    const MessageButton outer = qt.Show({"Write Error", "Could not write.", MessageIcon::Stop,
                                         MessageButtons::RetryCancel, MessageButton::Retry});
    EXPECT_TRUE(waitingAtTheEnd);
    EXPECT_EQ(inner, MessageButton::No);
    EXPECT_EQ(outer, MessageButton::Cancel);
    // Both Show calls have returned, so nothing is waiting any more.
    EXPECT_FALSE(qt.EndWaitingDialogs());
}

}  // namespace
}  // namespace ql
