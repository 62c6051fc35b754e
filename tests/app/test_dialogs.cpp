// The shell's dialogs driven through their widgets: password prompt, password change, date dialog
// and data settings.
#include "app/CDataFileDlg.h"
#include "app/CPasswordDlg.h"
#include "app/CPwChangeDlg.h"
#include "app/CSpecifyDateDlg.h"
#include "app/UserPrompts.h"
#include "res/MarluneStrings.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>

namespace
{
// One password prompt run: the password to match, whether the option is on, the keys typed, and
// whether typing alone ends the dialog. The first field also becomes the suffix of the test's
// name.
struct SkipEnterCase {
    const char* name;
    QString expected;
    bool skipEnter;
    QString typed;
    bool closesByItself;
};

class SkipEnter : public ::testing::TestWithParam<SkipEnterCase>
{
};

// No Enter key and no button is sent, so an accepted dialog can come from the typing itself and
// nothing else. The accepted case also reads the password back through Result().
TEST_P(SkipEnter, ClosesOnlyOnAFullMatchOfSixOrMore)
{
    const SkipEnterCase& c = GetParam();
    CPasswordDlg dialog;
    // The password and the option go in before the first key, because the comparison takes place
    // while the user types.
    dialog.SetStartup(c.expected, c.skipEnter, {});
    dialog.show();
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("passwordEdit"));
    ASSERT_NE(edit, nullptr);
    // Keys arrive one at a time, so the dialog sees each prefix. With "abcdef" the texts "a" to
    // "abcde" must leave it open and the sixth key closes it. With "xabcdef" the text never equals
    // the password, although it ends in it.
    QTest::keyClicks(edit, c.typed);
    // A QDialog that has not been closed reports Rejected, the same as a cancelled one. The
    // visibility check that follows tells a prompt still waiting from one that was dismissed.
    EXPECT_EQ(dialog.result() == QDialog::Accepted, c.closesByItself);
    EXPECT_EQ(dialog.isVisible(), !c.closesByItself);
    if (c.closesByItself) {
        EXPECT_EQ(dialog.Result(), c.expected);
    }
}

// The first two rows pin the minimum length: both are full matches, but six characters close the
// prompt and five do not. The last row repeats the first with the option off, so the option alone
// makes the difference.
INSTANTIATE_TEST_SUITE_P(
    Cases, SkipEnter,
    ::testing::Values(
        SkipEnterCase{"SixCharacters", QStringLiteral("abcdef"), true, QStringLiteral("abcdef"), true},
        SkipEnterCase{"FiveCharacters", QStringLiteral("abcde"), true, QStringLiteral("abcde"), false},
        SkipEnterCase{"LongerTyped", QStringLiteral("abcdef"), true, QStringLiteral("xabcdef"), false},
        SkipEnterCase{"OptionOff", QStringLiteral("abcdef"), false, QStringLiteral("abcdef"), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PasswordPrompt, TakesTenCharactersAndHidesThem)
{
    CPasswordDlg dialog;
    dialog.show();
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("passwordEdit"));
    // Eleven keys against a limit of ten: the final X is dropped and the first ten characters stay
    // as they were.
    QTest::keyClicks(edit, QStringLiteral("0123456789X"));
    EXPECT_EQ(edit->text(), QStringLiteral("0123456789"));
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    // The hint is tested as a bit, so other input method hints may be set beside it.
    EXPECT_TRUE(edit->inputMethodHints() & Qt::ImhLatinOnly);
    // Outside the start-up prompt there is no way to another data file.
    EXPECT_FALSE(dialog.findChild<QWidget*>(QStringLiteral("dataSettingsButton"))->isVisible());
}

// One run of the password change: the stored password, the text for the three edits, the scripted
// replies, and what the user should be shown. Messages and questions are string ids.
struct ChangeCase {
    const char* name;
    QString stored, current, fresh, confirm;
    std::vector<Answer> answers;
    // The whole lists are compared, so an extra box fails the case just as a missing one does. Two
    // empty lists mean the dialog must finish without saying anything.
    QList<int> messages, questions;
    bool accepted;
};

class PasswordChange : public ::testing::TestWithParam<ChangeCase>
{
};

// All three edits are filled before a single click on OK, so one click runs the whole chain of
// checks. A refusal has to stop at its first message, since a second one would make the list
// differ.
TEST_P(PasswordChange, ChecksInOrder)
{
    const ChangeCase& c = GetParam();
    ScriptedPrompts prompts;
    // The replies are loaded before the click because the dialog asks its question while it is
    // handling that click.
    prompts.answers.assign(c.answers.begin(), c.answers.end());
    CPwChangeDlg dialog(prompts, c.stored);
    dialog.show();
    TypeInto(dialog, "currentPasswordEdit", c.current);
    TypeInto(dialog, "newPasswordEdit", c.fresh);
    TypeInto(dialog, "confirmPasswordEdit", c.confirm);
    ClickButton(dialog, "okButton");
    EXPECT_EQ(prompts.messages, c.messages);
    EXPECT_EQ(prompts.questions, c.questions);
    EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
}

// Empty new and confirm edits mean removal, which needs a Yes when a password is stored; a No
// leaves the dialog unaccepted without a message. EmptyToEmpty has nothing to remove and so asks
// nothing. For the storable length, five full-width characters take 5 x 2 = 10 bytes and six take
// 12, over the limit of 11, while ten half-width ones take 10.
INSTANTIATE_TEST_SUITE_P(
    Cases, PasswordChange,
    ::testing::Values(ChangeCase{"WrongCurrent",
                                 QStringLiteral("abc"),
                                 QStringLiteral("abd"),
                                 QStringLiteral("x"),
                                 QStringLiteral("x"),
                                 {},
                                 {Str::WrongCurrentPassword},
                                 {},
                                 false},
                      ChangeCase{"ConfirmationDiffers",
                                 QStringLiteral("abc"),
                                 QStringLiteral("abc"),
                                 QStringLiteral("x"),
                                 QStringLiteral("y"),
                                 {},
                                 {Str::PasswordsDiffer},
                                 {},
                                 false},
                      ChangeCase{"RemoveDeclined",
                                 QStringLiteral("abcdef"),
                                 QStringLiteral("abcdef"),
                                 QString(),
                                 QString(),
                                 {Answer::No},
                                 {},
                                 {Str::AskRemovePassword},
                                 false},
                      ChangeCase{"RemoveConfirmed",
                                 QStringLiteral("abcdef"),
                                 QStringLiteral("abcdef"),
                                 QString(),
                                 QString(),
                                 {Answer::Yes},
                                 {},
                                 {Str::AskRemovePassword},
                                 true},
                      ChangeCase{
                          "EmptyToEmpty", QString(), QString(), QString(), QString(), {}, {}, {}, true},
                      ChangeCase{"NewPassword",
                                 QString(),
                                 QString(),
                                 QStringLiteral("new"),
                                 QStringLiteral("new"),
                                 {},
                                 {},
                                 {},
                                 true},
                      // The header keeps 11 bytes of code page 932: five full-width characters fit,
                      // six do not, and a character outside the code page would come back as '?'.
                      ChangeCase{"FiveFullWidthFit",
                                 QString(),
                                 QString(),
                                 QStringLiteral("あああああ"),
                                 QStringLiteral("あああああ"),
                                 {},
                                 {},
                                 {},
                                 true},
                      ChangeCase{"TenHalfWidthFit",
                                 QString(),
                                 QString(),
                                 QStringLiteral("abcdefghij"),
                                 QStringLiteral("abcdefghij"),
                                 {},
                                 {},
                                 {},
                                 true},
                      ChangeCase{"SixFullWidthRefused",
                                 QString(),
                                 QString(),
                                 QStringLiteral("ああああああ"),
                                 QStringLiteral("ああああああ"),
                                 {},
                                 {Str::PasswordNotStorable},
                                 {},
                                 false},
                      ChangeCase{"OutsideTheCodePageRefused",
                                 QStringLiteral("abc"),
                                 QStringLiteral("abc"),
                                 QStringLiteral("café"),
                                 QStringLiteral("café"),
                                 {},
                                 {Str::PasswordNotStorable},
                                 {},
                                 false}),
    [](const auto& info) { return std::string(info.param.name); });

// Text pasted into the edits passes the same check as typed text; the refused dialog keeps the
// focus in the new password for another try.
TEST(PasswordChange, PastedPasswordThatCannotBeStoredIsRefused)
{
    ScriptedPrompts prompts;
    CPwChangeDlg dialog(prompts, QString());
    dialog.show();
    // Keyboard focus belongs to the active window, so the paste keys and the focus check at the
    // end depend on this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QApplication::clipboard()->setText(QStringLiteral("日記日記日記"));
    // Both edits get the same text, so the check for differing passwords passes and the refusal
    // must come from the storage check. Six kanji need 12 bytes in code page 932.
    for (const char* name : {"newPasswordEdit", "confirmPasswordEdit"}) {
        auto* edit = dialog.findChild<QLineEdit*>(QString::fromLatin1(name));
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        ASSERT_EQ(edit->text(), QStringLiteral("日記日記日記")) << name;
    }
    ClickButton(dialog, "okButton");
    EXPECT_EQ(prompts.messages, QList<int>{Str::PasswordNotStorable});
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(QApplication::focusWidget(), dialog.findChild<QLineEdit*>(QStringLiteral("newPasswordEdit")));
}

// The real message boxes: which buttons a question offers, and what choosing the last one answers.
struct BoxCase {
    const char* name;
    std::function<int(IUserPrompts&)> ask; // the answer as a number, for comparing
    // Expected button texts from left to right as they appear on screen, with the & that marks the
    // shortcut letter.
    QStringList buttons;
    // The answer expected from the rightmost button, converted to int so that one struct serves
    // both kinds of question.
    int lastButtonAnswer;
};
class QuestionBox : public ::testing::TestWithParam<BoxCase>
{
};
TEST_P(QuestionBox, OffersItsButtons)
{
    // An earlier quit of the test application would end the box's event loop at once;
    // QCoreApplication::exec clears that state when it returns.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    CMessageBoxPrompts prompts;
    QStringList texts;
    // The call that shows the box blocks until it is closed, so the click must be queued
    // beforehand. The timer fires inside the box's own event loop, and texts is still alive then
    // because the test is waiting in that call.
    QTimer::singleShot(0, [&texts] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        QList<QAbstractButton*> buttons = box->buttons();
        // QMessageBox does not promise to list its buttons in screen order. Sorting by the left
        // edge gives the order the user sees and makes the last element the rightmost button.
        std::sort(buttons.begin(), buttons.end(),
                  [](QAbstractButton* a, QAbstractButton* b) { return a->x() < b->x(); });
        for (QAbstractButton* b : buttons)
            texts.append(b->text());
        // This click closes the box and lets the blocked call return its answer.
        buttons.last()->click();
    });
    // This line has to run before the texts are compared, because the list is filled while the box
    // is open.
    EXPECT_EQ(GetParam().ask(prompts), GetParam().lastButtonAnswer);
    EXPECT_EQ(texts, GetParam().buttons);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, QuestionBox,
    ::testing::Values(
        BoxCase{"YesNo",
                [](IUserPrompts& p) { return int(p.Ask(Str::AskCompact, MsgIcon::Warning)); },
                {QStringLiteral("はい(&Y)"), QStringLiteral("いいえ(&N)")},
                int(Answer::No)},
        // "この日の日記は既に存在します。\n置き換えてよろしいですか？" is asked with OK and キャンセル.
        BoxCase{"OkCancel",
                [](IUserPrompts& p) { return int(p.Confirm(Str::AlreadyExists, MsgIcon::Warning)); },
                {QStringLiteral("OK"), QStringLiteral("キャンセル")},
                int(false)}),
    [](const auto& info) { return std::string(info.param.name); });

struct DateCase {
    const char* name;
    QString year, month, day;
    // The string id of the expected refusal, or 0 when the date should be accepted.
    int message;
    // Compared only when message is 0, so refused rows leave it empty. A month or day of 0 stands
    // for a part left blank.
    DiaryDate opened;
};

class DateDialog : public ::testing::TestWithParam<DateCase>
{
};

// A refused date must give exactly one message and leave the dialog open; an accepted one gives
// none and hands its date out through Date().
TEST_P(DateDialog, ValidatesInOrder)
{
    const DateCase& c = GetParam();
    ScriptedPrompts prompts;
    // The date passed in is no fallback for blank fields: the YearNote case leaves month and day
    // empty and expects 2024, 0, 0 rather than May 10.
    CSpecifyDateDlg dialog(prompts, {2024, 5, 10});
    dialog.show();
    TypeInto(dialog, "yearEdit", c.year);
    TypeInto(dialog, "monthEdit", c.month);
    TypeInto(dialog, "dayEdit", c.day);
    ClickButton(dialog, "okButton");
    if (c.message) {
        EXPECT_EQ(prompts.messages, QList<int>{c.message});
        EXPECT_TRUE(dialog.isVisible());
    } else {
        EXPECT_TRUE(prompts.messages.isEmpty());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.Date(), c.opened);
    }
}

// 2024 is a leap year, so February 29 is accepted and 30 is refused. The month may be blank if the
// day is blank too: a year alone or a year with a month is a valid target, but a day without a
// month is not.
INSTANTIATE_TEST_SUITE_P(
    Cases, DateDialog,
    ::testing::Values(
        DateCase{"NoYear", QString(), QStringLiteral("1"), QStringLiteral("1"), Str::EnterYear, {}},
        DateCase{"Year1899", QStringLiteral("1899"), QString(), QString(), Str::YearFrom1900, {}},
        DateCase{
            "DayWithoutMonth", QStringLiteral("2024"), QString(), QStringLiteral("3"), Str::EnterMonth, {}},
        DateCase{"Month13", QStringLiteral("2024"), QStringLiteral("13"), QString(), Str::WrongMonth, {}},
        DateCase{"February30",
                 QStringLiteral("2024"),
                 QStringLiteral("2"),
                 QStringLiteral("30"),
                 Str::WrongDay,
                 {}},
        DateCase{
            "LeapDay", QStringLiteral("2024"), QStringLiteral("2"), QStringLiteral("29"), 0, {2024, 2, 29}},
        DateCase{"YearNote", QStringLiteral("2024"), QString(), QString(), 0, {2024, 0, 0}},
        DateCase{"MonthNote", QStringLiteral("2023"), QStringLiteral("7"), QString(), 0, {2023, 7, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DataSettings, CleansTypedFolderAndKeepsHistory)
{
    // The folder has to exist on disk, since a missing one is refused.
    const QString folder = testenv::NewDir(QStringLiteral("data"));
    ScriptedPrompts prompts;
    CAppSettings settings;
    // The folder already sits third among the five entries, so choosing it again must move it
    // rather than add a second copy.
    settings.fileLocationHist = {QStringLiteral("/a"), QStringLiteral("/b"), folder, QStringLiteral("/d"),
                                 QStringLiteral("/e")};
    // The script is queued first because ShowDataSettings hands its dialog to the prompts and
    // returns after the dialog is done.
    prompts.dialogs.push_back([&](QDialog& d) {
        ClickButton(d, "dataOtherRadio");
        auto* combo = d.findChild<QComboBox*>(QStringLiteral("dataFolderCombo"));
        // Two spaces on either side and a doubled slash at the end are to be cleaned away. The
        // edit then shows the folder with one slash, while the settings keep it with none.
        combo->setEditText(QStringLiteral("  ") + folder + QStringLiteral("//  "));
        ClickButton(d, "okButton");
        EXPECT_EQ(combo->currentText(), folder + QLatin1Char('/'));
    });
    EXPECT_TRUE(ShowDataSettings(prompts, settings, false, nullptr));
    EXPECT_EQ(settings.fileLocationDefault, 0);
    EXPECT_EQ(settings.fileLocation, folder);
    // The chosen folder moves to the front and the ones before it shift down: /a, /b, folder, /d,
    // /e becomes folder, /a, /b, /d, /e. Nothing falls off the end, because the folder was already
    // in the list.
    const std::array<QString, 5> history = {folder, QStringLiteral("/a"), QStringLiteral("/b"),
                                            QStringLiteral("/d"), QStringLiteral("/e")};
    EXPECT_EQ(settings.fileLocationHist, history);
}

struct ModeCase {
    const char* name;
    bool startupMode;
    // What the user changes before OK; an empty function means OK is clicked straight away.
    std::function<void(QDialog&)> edit;
    bool result;
};

class DataSettingsResult : public ::testing::TestWithParam<ModeCase>
{
};

// The return value tells the caller whether there is something to do, not whether OK was clicked:
// all cases click OK, yet the menu cases expect false.
TEST_P(DataSettingsResult, TrueOnlyWhenTheCallerMustAct)
{
    ScriptedPrompts prompts;
    CAppSettings settings;
    prompts.dialogs.push_back([&](QDialog& d) {
        // Calling an empty std::function throws, so the unchanged cases skip this step.
        if (GetParam().edit)
            GetParam().edit(d);
        ClickButton(d, "okButton");
    });
    EXPECT_EQ(ShowDataSettings(prompts, settings, GetParam().startupMode, nullptr), GetParam().result);
}

// From the menu, neither an untouched dialog nor a changed backup weekday needs action. At
// start-up the result is true even with nothing changed.
INSTANTIATE_TEST_SUITE_P(Modes, DataSettingsResult,
                         ::testing::Values(ModeCase{"MenuUnchanged", false, {}, false},
                                           ModeCase{"MenuBackupOnly", false,
                                                    [](QDialog& d) { ClickButton(d, "weekdayCheck"); },
                                                    false},
                                           ModeCase{"StartupUnchanged", true, {}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DataSettings, EmptyOrMissingFolderKeepsTheDialogOpen)
{
    // The casts make both pairs the same type, which the braced list needs, and let the id be
    // compared with the recorded messages.
    for (const auto& [text, message] :
         {std::pair{QString(), int(Str::EnterFolderName)},
          std::pair{QStringLiteral("/no/such/folder"), int(Str::FolderNameInvalid)}}) {
        ScriptedPrompts prompts;
        CAppSettings settings;
        // A structured binding cannot be captured by reference in C++17, so text is copied into
        // the lambda under its own name.
        prompts.dialogs.push_back([&, text = text](QDialog& d) {
            ClickButton(d, "dataOtherRadio");
            d.findChild<QComboBox*>(QStringLiteral("dataFolderCombo"))->setEditText(text);
            ClickButton(d, "okButton");
            EXPECT_TRUE(d.isVisible());
        });
        // Start-up mode returns true for an accepted OK even without changes, so false here shows
        // that OK was refused.
        EXPECT_FALSE(ShowDataSettings(prompts, settings, true, nullptr));
        EXPECT_EQ(prompts.messages, QList<int>{message});
    }
}

TEST(DataSettings, AutoBackupOffDisablesOnceADayButKeepsIt)
{
    ScriptedPrompts prompts;
    CAppSettings settings;
    // The dialog is built directly instead of through ShowDataSettings, so its widgets can be
    // inspected while it stays open.
    CDataFileDlg dialog(prompts, settings);
    dialog.show();
    auto* onceDay = dialog.findChild<QCheckBox*>(QStringLiteral("onceDayCheck"));
    // Automatic backup is on in default settings, so one click turns it off. The dependent box is
    // greyed out but stays ticked, which keeps the user's choice for when backup is turned on
    // again.
    ClickButton(dialog, "autoBackupCheck");
    EXPECT_FALSE(onceDay->isEnabled());
    EXPECT_TRUE(onceDay->isChecked());
    // The folder list stays disabled here because the radio button for another folder has not been
    // chosen.
    EXPECT_FALSE(dialog.findChild<QComboBox*>(QStringLiteral("dataFolderCombo"))->isEnabled());
}
} // namespace
