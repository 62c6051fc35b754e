// The dialogs of the sealed form driven through their widgets: the new passphrase typed twice, the
// recovery key copied, the passphrase asked at start.
#include "app/CSealDialogs.h"
#include "res/MarluneStrings.h"
#include "tests/app/AppTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace
{
// Works the three passphrase dialogs through their child widgets, found by object name, and reads
// back the dialog's result, its text and the messages sent to ScriptedPrompts. The new-passphrase
// test runs once per case of this struct, each with two inputs and the message expected. The
// dialogs are shown with show() and not exec(), so the test keeps control and can fill in, click
// and check in turn.
struct NewPassphraseCase {
    const char* name;
    QString first, second;
    int message; // 0: accepted
};

class NewPassphrase : public ::testing::TestWithParam<NewPassphraseCase>
{
};

TEST_P(NewPassphrase, AcceptsOnlyTheSameNonEmptyTextTwice)
{
    const NewPassphraseCase& c = GetParam();
    ScriptedPrompts prompts;
    CNewPassphraseDlg dialog(prompts, CNewPassphraseDlg::Purpose::Seal);
    dialog.show();
    auto* first = dialog.findChild<QLineEdit*>(QStringLiteral("newPassphraseEdit"));
    auto* second = dialog.findChild<QLineEdit*>(QStringLiteral("newPassphraseAgainEdit"));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->echoMode(), QLineEdit::Password);
    // 32767 is QLineEdit's own default, so the dialog must not set a smaller limit.
    EXPECT_EQ(first->maxLength(), 32767); // any length, unlike the ten characters of the old password
    ASSERT_NE(dialog.findChild<QLabel*>(QStringLiteral("sealWarning")), nullptr);
    first->setText(c.first);
    second->setText(c.second);
    // The OK button is found by its caption, so a changed caption means no click and a failing
    // accepted case.
    for (QPushButton* b : dialog.findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("OK"))
            b->click();
    // A dialog that has not been accepted reports Rejected, so a refusal that leaves it open
    // passes here too. It must then have given exactly one message.
    EXPECT_EQ(dialog.result() == QDialog::Accepted, c.message == 0);
    EXPECT_EQ(prompts.messages, c.message ? QList<int>{c.message} : QList<int>{});
    if (c.message == 0) {
        EXPECT_EQ(dialog.Passphrase(), c.first);
    }
}

// In the empty case both texts are equal and still refused, so emptiness is a check of its own
// beside the comparison. The lambda turns each name into part of the test's name, which allows
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, NewPassphrase,
    ::testing::Values(NewPassphraseCase{"Same", QStringLiteral("a long passphrase, 長くてもよい"),
                                        QStringLiteral("a long passphrase, 長くてもよい"), 0},
                      NewPassphraseCase{"Differ", QStringLiteral("one"), QStringLiteral("two"),
                                        Str::PassphrasesDiffer},
                      NewPassphraseCase{"Empty", QString(), QString(), Str::PassphraseEmpty}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecoveryKeyDialog, ShowsTheCodeReadOnlyAndCopiesIt)
{
    const QString code = QStringLiteral("M2GT-58X4-MPKA-FA59-NANT-SBDE-NYRB-3CNK");
    CRecoveryKeyDlg dialog(code);
    dialog.show();
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("recoveryKeyEdit"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), code);
    EXPECT_TRUE(edit->isReadOnly());
    // Emptied first, so that text left from an earlier copy cannot make the check pass.
    QApplication::clipboard()->clear();
    dialog.findChild<QPushButton*>(QStringLiteral("copyButton"))->click();
    EXPECT_EQ(QApplication::clipboard()->text(), code);
    // Only the button's presence is checked; it is not clicked.
    ASSERT_NE(dialog.findChild<QPushButton*>(QStringLiteral("printButton")), nullptr);
}

TEST(PassphraseDialog, GivesWhatWasTypedHidden)
{
    CPassphraseDlg dialog(MarluneString(Str::AskDataPassphrase));
    dialog.show();
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("passphraseEdit"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    QTest::keyClicks(edit, QStringLiteral("correct horse"));
    // The line edit passes Return on to the dialog, whose default button then accepts it.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Passphrase(), QStringLiteral("correct horse"));
}
} // namespace
