#include "platform/ui/stored_size.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include "support/typed_record.h"

namespace ql::testing {
namespace {

const QString kZhe = QStringLiteral("\u0436");  // two bytes

// A limited entry takes what fits and refuses more; a text that is already longer than its
// field (one read from a file written before) can be shortened, and then is limited again.
TEST(StoredSize, AnEntryTakesWhatFitsAndATooLongTextCanBeShortened) {
    QLineEdit entry;
    LimitToStoredSize(entry, 4);
    TypeCharacters(&entry, kZhe.repeated(3));
    EXPECT_EQ(entry.text(), kZhe.repeated(2));

    entry.setText(kZhe.repeated(3));  // as a record read from an older file
    entry.end(false);
    QTest::keyClick(&entry, Qt::Key_Backspace);
    EXPECT_EQ(entry.text(), kZhe.repeated(2));
    TypeCharacters(&entry, kZhe);
    EXPECT_EQ(entry.text(), kZhe.repeated(2));

    EXPECT_FALSE(ReplaceIfFits(entry, kZhe.repeated(3)));
    EXPECT_EQ(entry.text(), kZhe.repeated(2));
    EXPECT_TRUE(ReplaceIfFits(entry, QStringLiteral("abcd")));
    EXPECT_EQ(entry.text(), "abcd");
}

TEST(StoredSize, TheNotesTakeBackAChangeThatMakesThemTooLong) {
    QPlainTextEdit notes;
    LimitToStoredSize(notes, 4);
    notes.insertPlainText(kZhe);
    notes.insertPlainText(kZhe.repeated(2));
    EXPECT_EQ(notes.toPlainText(), kZhe);
    notes.insertPlainText(kZhe);
    EXPECT_EQ(notes.toPlainText(), kZhe.repeated(2));
    EXPECT_FALSE(ReplaceIfFits(notes, QStringLiteral("abcde")));
    EXPECT_EQ(notes.toPlainText(), kZhe.repeated(2));
}

TEST(StoredSize, TheStartThatFitsEndsOnAWholeLetter) {
    const QString fourBytes = QString::fromUcs4(U"\U00010348");
    EXPECT_EQ(LeftToStoredSize(fourBytes.repeated(3), 10), fourBytes.repeated(2));
    EXPECT_EQ(LeftToStoredSize(QStringLiteral("ab") + kZhe, 3), QStringLiteral("ab"));
    EXPECT_EQ(LeftToStoredSize(QStringLiteral("abc"), 3), QStringLiteral("abc"));
}

}  // namespace
}  // namespace ql::testing
