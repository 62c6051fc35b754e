// The display settings and the other settings: their checks, driven through the widgets, and what
// the frame does with the result.
#include "app/CAppearanceDlg.h"
#include "app/CExportDlg.h"
#include "app/CMainFrame.h"
#include "app/CPwChangeDlg.h"
#include "app/CSpecifyDateDlg.h"
#include "app/CStartSettingDlg.h"
#include "app/WebSearch.h"
#include "diary/CMarluneView.h"
#include "res/CommandIds.h"
#include "res/MarluneStrings.h"
#include "store/DataFolder.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDockWidget>
#include <QInputMethodQueryEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

namespace
{
// Drives the two settings dialogs through their real widgets, then runs the frame's commands to
// see the results applied. The dialog tests start from the same default settings, find widgets by
// object name, press okButton and compare the recorded message ids with the values the dialog
// hands back. The frame tests write a data file first, start the program on it and queue a handler
// for the dialog before running the command, since the dialog is answered while the command runs.
// A last group asks line edits whether they accept an input method.
CAppSettings Defaults()
{
    return CAppSettings::Defaults({0, 0, 1280, 800}, 96);
}

// Matches both the object name and the type T among the descendants of root. A miss is recorded as
// a failure with the name and null is returned; callers use the result directly, so the name must
// exist in the dialog.
template <typename T> T* Find(QWidget& root, const char* name)
{
    auto* w = root.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// ---- dialog 133 ----

struct AppearanceCase {
    const char* name;
    QString transparency;
    QString blinkInterval;
    int message; // 0: accepted
    // Compared in accepted cases only; the test returns before reading it when a message is
    // expected, so refused cases carry 0.
    int rate;
};

class AppearanceChecks : public ::testing::TestWithParam<AppearanceCase>
{
};

TEST_P(AppearanceChecks, RefusesTransparencyAndBlinkPeriodOutOfRange)
{
    const AppearanceCase& c = GetParam();
    ScriptedPrompts prompts;
    CAppearanceDlg dialog(prompts, Defaults(), {});
    dialog.show();
    auto* rate = Find<QSpinBox>(dialog, "transparencyEdit");
    // The text goes into the spin box's inner line edit, because setValue would clamp 100 or -1
    // into the range and the check behind OK would never meet them.
    rate->findChild<QLineEdit*>()->setText(c.transparency);
    Find<QLineEdit>(dialog, "blinkIntervalEdit")->setText(c.blinkInterval);
    ClickButton(dialog, "okButton");
    // A refusal shows exactly one message and leaves the dialog open for correction, so there is
    // no accepted result to compare afterwards.
    if (c.message) {
        EXPECT_EQ(prompts.messages, QList<int>{c.message});
        EXPECT_TRUE(dialog.isVisible());
        return;
    }
    EXPECT_TRUE(prompts.messages.isEmpty());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Settings().tagTransparentRate, c.rate);
}

// Both sides of the limits: transparency 99 passes while 100 and -1 are refused, and an empty
// field counts as 0. The blink interval is stricter, as 0 is refused there just like text.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppearanceChecks,
    ::testing::Values(
        AppearanceCase{"Rate99", QStringLiteral("99"), QStringLiteral("500"), 0, 99},
        AppearanceCase{"Rate100", QStringLiteral("100"), QStringLiteral("500"), Str::WrongTransparency, 0},
        AppearanceCase{"Negative", QStringLiteral("-1"), QStringLiteral("500"), Str::WrongTransparency, 0},
        AppearanceCase{"EmptyIsZero", QString(), QStringLiteral("500"), 0, 0},
        AppearanceCase{"BlinkZero", QStringLiteral("40"), QStringLiteral("0"), Str::WrongBlinkInterval, 0},
        AppearanceCase{"BlinkText", QStringLiteral("40"), QStringLiteral("x"), Str::WrongBlinkInterval, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AppearanceDialog, UpDownStopsAtZeroAndNinetyNine)
{
    ScriptedPrompts prompts;
    CAppearanceDlg dialog(prompts, Defaults(), {});
    dialog.show();
    auto* rate = Find<QSpinBox>(dialog, "transparencyEdit");
    // From 98 the first step gives 99 and the second must stay there; below, 1 goes to 0 and stays
    // at 0 instead of wrapping round.
    rate->setValue(98);
    rate->stepBy(1);
    rate->stepBy(1);
    EXPECT_EQ(rate->value(), 99);
    rate->setValue(1);
    rate->stepBy(-1);
    rate->stepBy(-1);
    EXPECT_EQ(rate->value(), 0);
}

TEST(AppearanceDialog, WhiteShowsGreysBodyColourButKeepsItsOwnScheme)
{
    for (const auto& [radio, scheme] : {std::pair{"greyRadio", 2}, std::pair{"whiteRadio", 3}}) {
        ScriptedPrompts prompts;
        CAppearanceDlg dialog(prompts, Defaults(), {});
        dialog.show();
        ClickButton(dialog, radio);
        ClickButton(dialog, "okButton");
        // The two radios end with the same body colour, so styleColor is the one value that tells
        // them apart: 2 for grey, 3 for white.
        EXPECT_EQ(dialog.Settings().styleColor, scheme);
        EXPECT_EQ(dialog.Settings().mainBackColor, 0xF7F7F7);
    }
}

TEST(AppearanceDialog, EnablingFollowsTheChecksAndRadios)
{
    ScriptedPrompts prompts;
    CAppSettings s = Defaults();
    // Weather starts switched on so that the edit button is enabled at first and the later click
    // on the check has something to turn off.
    s.weatherEnable = 1;
    CAppearanceDlg dialog(prompts, s, {});
    dialog.show();
    auto* rate = Find<QSpinBox>(dialog, "transparencyEdit");
    auto* weatherButton = Find<QWidget>(dialog, "weatherEditButton");
    EXPECT_TRUE(rate->isEnabled());
    EXPECT_TRUE(weatherButton->isEnabled());
    // With individual rates chosen the common rate no longer applies, so its spin box is disabled.
    ClickButton(dialog, "individualRadio");
    EXPECT_FALSE(rate->isEnabled());
    ClickButton(dialog, "weatherCheck");
    EXPECT_FALSE(weatherButton->isEnabled());
    // The hidden "半透明" check rules the whole group.
    Find<QCheckBox>(dialog, "tagTransparentCheck")->setChecked(false);
    EXPECT_FALSE(Find<QWidget>(dialog, "setAllRadio")->isEnabled());

    // Without layered windows the group is disabled from construction, the check included. This
    // dialog needs no show(), since the enabled state does not depend on visibility.
    CAppearanceDlg::Hooks noLayers;
    noLayers.layeredWindows = false;
    CAppearanceDlg plain(prompts, s, noLayers);
    EXPECT_FALSE(Find<QWidget>(plain, "tagTransparentCheck")->isEnabled());
    EXPECT_FALSE(Find<QWidget>(plain, "transparencyEdit")->isEnabled());
}

TEST(AppearanceDialog, DefaultsAndColourDialogsSetTheColours)
{
    ScriptedPrompts prompts;
    CAppSettings s = Defaults();
    // Colour and blink start away from 0 so that the return to 0 after the defaults button can be
    // seen.
    s.titleColor32 = 0x0000FF;
    s.titleBlink = 2;
    CAppearanceDlg::Hooks hooks;
    // Answers at once with a fixed colour whose three parts differ, which makes a swapped byte
    // order visible in the stored number.
    hooks.pickColour = [](const QColor&) { return QColor(0x10, 0x20, 0x30); };
    CAppearanceDlg dialog(prompts, s, hooks);
    dialog.show();
    ClickButton(dialog, "blueRadio");
    ClickButton(dialog, "defaultsButton");
    ClickButton(dialog, "okButton");
    EXPECT_EQ(dialog.Settings().mainBackColor, 0xFFFFF5);
    EXPECT_EQ(dialog.Settings().titleColor32, 0);
    EXPECT_EQ(dialog.Settings().titleBlink, 0);
    EXPECT_EQ(dialog.Settings().titleBackColor, 0xFFFFFF);

    // Built from the same s as before: the first dialog worked on its own copy, so the red title
    // colour and the blink value 2 are still there.
    CAppearanceDlg picked(prompts, s, hooks);
    picked.show();
    ClickButton(picked, "bodyColourButton");
    // Dialog 180 takes the title defaults; its text colour comes from the same picker.
    prompts.dialogs.push_back([](QDialog& d) {
        ClickButton(d, "textColourButton");
        // Accepts through the slot's name, so no button of this dialog has to be known here.
        QMetaObject::invokeMethod(&d, "accept");
    });
    ClickButton(picked, "titleDefaultsButton");
    ClickButton(picked, "okButton");
    // Settings keep blue in the high byte and red in the low one, so red 0x10, green 0x20, blue
    // 0x30 is stored as 0x302010.
    EXPECT_EQ(picked.Settings().mainBackColor, 0x302010);
    EXPECT_EQ(picked.Settings().titleColor32, 0x302010);
    // Nothing touched the blink value, so it has to come through the title dialog unchanged rather
    // than fall back to 0.
    EXPECT_EQ(picked.Settings().titleBlink, 2);
}

// ---- dialog 163 ----

struct OtherCase {
    const char* name;
    QString hour, maxSize;
    int message;
};

class OtherChecks : public ::testing::TestWithParam<OtherCase>
{
};

TEST_P(OtherChecks, RefusesHourAndPictureSizeOutOfRange)
{
    const OtherCase& c = GetParam();
    ScriptedPrompts prompts;
    // The second header value turns picture resizing on; with it off the size edit is disabled and
    // could not be typed into.
    CStartSettingDlg dialog(prompts, Defaults(), {false, true, 1280});
    dialog.show();
    TypeInto(dialog, "todayRangeEdit", c.hour);
    TypeInto(dialog, "maxPictureSizeEdit", c.maxSize);
    ClickButton(dialog, "okButton");
    EXPECT_EQ(prompts.messages, c.message ? QList<int>{c.message} : QList<int>{});
    EXPECT_EQ(dialog.result() == QDialog::Accepted, c.message == 0);
    if (c.message) {
        auto* edit =
            Find<QLineEdit>(dialog, c.message == Str::WrongHour ? "todayRangeEdit" : "maxPictureSizeEdit");
        // The refused field has its whole text selected, so that the next key replaces it. In the
        // SizeEmpty case both sides are empty strings.
        EXPECT_EQ(edit->selectedText(), edit->text());
    } else {
        EXPECT_EQ(dialog.Settings().todayRange, c.hour.toInt());
        EXPECT_EQ(dialog.Header().maxPictureSize, c.maxSize.toInt());
    }
}

// Hour 23 is accepted and 24 is not; size 100 is accepted and 99 is not. An empty size gets the
// same message as one that is too small.
INSTANTIATE_TEST_SUITE_P(
    Cases, OtherChecks,
    ::testing::Values(OtherCase{"Hour23", QStringLiteral("23"), QStringLiteral("100"), 0},
                      OtherCase{"Hour24", QStringLiteral("24"), QStringLiteral("100"), Str::WrongHour},
                      OtherCase{"Size99", QStringLiteral("0"), QStringLiteral("99"),
                                Str::PictureSizeTooSmall},
                      OtherCase{"SizeEmpty", QStringLiteral("3"), QString(), Str::PictureSizeTooSmall}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OtherSettingsDialog, SizeEditOnlyWhileResizingAndHiddenSettingsPassThrough)
{
    ScriptedPrompts prompts;
    CAppSettings s = Defaults();
    // These three have to come back from OK exactly as they were given, even though the user never
    // touches them here.
    s.sepBeforeLine = 0;
    s.viewMode = 0;
    s.autoClose = 1;
    CStartSettingDlg dialog(prompts, s, {true, false, 1280});
    dialog.show();
    auto* size = Find<QLineEdit>(dialog, "maxPictureSizeEdit");
    EXPECT_FALSE(size->isEnabled());
    ClickButton(dialog, "autoResizeCheck");
    EXPECT_TRUE(size->isEnabled());
    ClickButton(dialog, "okButton");
    EXPECT_EQ(dialog.Settings().sepBeforeLine, 0);
    EXPECT_EQ(dialog.Settings().viewMode, 0);
    EXPECT_EQ(dialog.Settings().autoClose, 1);
    // Starts as {true, false, 1280}; the one click flips the second value, and the size survives
    // although its edit was disabled at first.
    EXPECT_EQ(dialog.Header(), (CStartSettingDlg::HeaderValues{true, true, 1280}));
}

// ---- the frame applying them ----

class SettingsApplyTest : public ::testing::Test
{
protected:
    // Writes the plain-text mode into a new data file before the program sees it. The file is
    // closed again at the end because the program has to open it itself. It returns void since the
    // ASSERT macros need that.
    void MakeFile(bool plainText)
    {
        folder = testenv::NewDir(QStringLiteral("settings"));
        CDiaryStore store;
        ASSERT_TRUE(store.Create(DataFilePath(folder)));
        store.SetPath(DataFilePath(folder));
        ASSERT_EQ(store.Open(), CDiaryStore::Opened);
        // Either value counts as a choice made, so the start does not stop at the plain-text
        // question.
        store.SetPlainTextMode(plainText);
        store.Close();
    }
    // Runs after a failed ASSERT too, and after a test that has already stopped its run, so Stop
    // has to cope with being called twice.
    void TearDown() override { run.Stop(); }
    QString folder;
    AppRun run;
};

TEST_F(SettingsApplyTest, DisplaySettingsMoveTheSidebarRenameTabsAndRecolourOpenEntries)
{
    MakeFile(false);
    run.UseFolder(folder);
    ASSERT_TRUE(run.Start());
    CMainFrame& frame = *run.app->Frame();
    // Opened before the settings change, because the test is about a tab and an entry window that
    // already exist being updated in place.
    ASSERT_TRUE(frame.OpenEntry({2024, 5, 10}, true));
    ASSERT_EQ(frame.Tabs().Count(), 1);
    EXPECT_FALSE(frame.Tabs().At(0).caption.contains(QStringLiteral("(金)")));
    run.prompts.dialogs.push_back([](QDialog& d) {
        ClickButton(d, "weekdayCheck");
        ClickButton(d, "greyRadio");
        Find<QRadioButton>(d, "sidebarRightRadio")->setChecked(true);
        ClickButton(d, "okButton");
    });
    frame.ExecuteCommand(Cmd::DisplaySettings);
    EXPECT_EQ(frame.dockWidgetArea(frame.SidebarDock()), Qt::RightDockWidgetArea);
    // daybarLeft is a flag for the left side, so 0 goes with the dock standing on the right.
    EXPECT_EQ(run.app->Settings().daybarLeft, 0);
    EXPECT_EQ(run.app->Settings().styleColor, 2);
    // 10 May 2024 is a Friday, hence 金.
    EXPECT_TRUE(frame.Tabs().At(0).caption.contains(QStringLiteral("(金)")));
    auto* body = frame.findChild<CMarluneView*>(QStringLiteral("bodyEdit"));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->palette().color(QPalette::Base), QColor(0xF7, 0xF7, 0xF7));
}

TEST_F(SettingsApplyTest, WeatherChoicesStayWrittenWhenTheDisplayDialogIsCancelled)
{
    MakeFile(false);
    run.UseFolder(folder);
    // Set before Start, which reads the profile. With weather off the edit button in the dialog
    // would be disabled and the click below would do nothing.
    run.profile.Set(QStringLiteral("ETC/WEATHER_ENABLE"), 1);
    ASSERT_TRUE(run.Start());
    run.prompts.dialogs.push_back([&](QDialog& d) {
        // Queued from inside the outer handler, so it is next in line when the click on
        // weatherEditButton opens the inner dialog.
        run.prompts.dialogs.push_back([](QDialog& w) {
            TypeInto(w, "weatherEdit5", QStringLiteral("霧"));
            ClickButton(w, "okButton");
        });
        ClickButton(d, "weatherEditButton");
        ClickButton(d, "cancelButton");
    });
    run.app->Frame()->ExecuteCommand(Cmd::DisplaySettings);
    // The edits are numbered from 1 and the list from 0, so weatherEdit5 is entry 4. The inner
    // dialog's OK has already written it to the file, and the program's own list must agree with
    // the file despite the outer cancel.
    EXPECT_EQ(run.app->Store().WeatherChoices().value(4), QStringLiteral("霧"));
    EXPECT_EQ(run.app->WeatherChoices().value(4), QStringLiteral("霧"));
}

TEST_F(SettingsApplyTest, LeavingPlainTextModeWritesTheHeaderAndBringsTheFormatBarBack)
{
    MakeFile(true);
    run.UseFolder(folder);
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.app->PlainTextMode());
    run.prompts.dialogs.push_back([](QDialog& d) {
        ClickButton(d, "plainTextCheck");
        ClickButton(d, "okButton");
    });
    run.app->Frame()->ExecuteCommand(Cmd::OtherSettings);
    EXPECT_EQ(run.prompts.messages, QList<int>{Str::EffectiveAfterRestart});
    // The file header changes at once while the running program keeps its mode, so the two differ
    // until the next start.
    EXPECT_FALSE(run.app->Store().GetPlainTextMode());
    EXPECT_TRUE(run.app->PlainTextMode()); // until the restart
    // Copied before Stop, so whatever is written at exit is not in it. It is all the next run
    // receives, since UseFolder is not called again, and so it must lead there to the same folder.
    const auto profile = run.profile.values;
    run.Stop();

    AppRun next;
    next.profile.values = profile;
    ASSERT_TRUE(next.Start());
    EXPECT_FALSE(next.app->PlainTextMode());
    EXPECT_FALSE(next.app->Frame()->FormatBar()->isHidden());
    EXPECT_TRUE(next.prompts.questions.isEmpty());
    next.Stop();
}
} // namespace

namespace
{
TEST(OtherSettingsDialog, HelpLinkOpensThePictureSizePage)
{
    ScriptedPrompts prompts;
    CStartSettingDlg dialog(prompts, Defaults(), {false, true, 1280});
    dialog.show();
    // Emits the label's signal directly instead of clicking at a position in the text. The
    // expected address comes from CurrentWebAddresses(), not from the "help" argument.
    Q_EMIT Find<QLabel>(dialog, "pictureSizeHelpLink")->linkActivated(QStringLiteral("help"));
    EXPECT_EQ(prompts.urls, QList<QUrl>{QUrl(CurrentWebAddresses().pictureSizeHelp)});
}
// Whether the platform's input method takes the keys of `widget`: the query the IBus and Fcitx
// front ends send before each focus change.
bool AcceptsInputMethod(QWidget* widget)
{
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QCoreApplication::sendEvent(widget, &query);
    // sendEvent returns after delivery, so the answer is already in the event. A query nobody
    // answered holds an invalid QVariant, which reads as false.
    return query.value(Qt::ImEnabled).toBool();
}

// Numbers, dates, sizes and passwords are typed with the input method off, so a composing input
// method (Mozc) hands plain keys through; text fields keep it.
TEST(InputMethod, IsOffInNumberDateSizeAndPasswordFields)
{
    ScriptedPrompts prompts;
    CAppearanceDlg appearance(prompts, Defaults(), {});
    CStartSettingDlg start(prompts, Defaults(), {false, true, 1280});
    CExportDlg exporting(prompts, QString());
    CPwChangeDlg password(prompts, QString());
    CSpecifyDateDlg date(prompts, {2024, 5, 10});
    // Each dialog is paired with the object names of its fields that must refuse the input method.
    // The dialogs are never shown, as the query needs no visible window.
    const std::pair<QDialog*, std::vector<const char*>> fields[] = {
        {&appearance, {"blinkIntervalEdit"}},
        {&start, {"todayRangeEdit", "maxPictureSizeEdit"}},
        {&exporting, {"startYearEdit", "startMonthEdit", "startDayEdit"}},
        {&password, {"currentPasswordEdit", "newPasswordEdit"}},
        {&date, {"yearEdit", "monthEdit", "dayEdit"}},
    };
    for (const auto& [dialog, names] : fields) {
        for (const char* name : names) {
            auto* edit = dialog->findChild<QLineEdit*>(QString::fromLatin1(name));
            ASSERT_NE(edit, nullptr) << name;
            EXPECT_FALSE(AcceptsInputMethod(edit)) << name;
            // The hint is checked besides the query: a field has to refuse the input method and
            // also describe itself as Latin only.
            EXPECT_TRUE(edit->inputMethodHints() & Qt::ImhLatinOnly) << name;
        }
    }
    // The spin box's own line edit takes the focus, so it is the one that must refuse.
    auto* spin = appearance.findChild<QSpinBox*>(QStringLiteral("transparencyEdit"));
    ASSERT_NE(spin, nullptr);
    EXPECT_FALSE(AcceptsInputMethod(spin->findChild<QLineEdit*>()));
    // A text field keeps the input method, and the other answers still come from the field.
    QLineEdit text(QStringLiteral("abc"));
    EXPECT_TRUE(AcceptsInputMethod(&text));
    auto* year = date.findChild<QLineEdit*>(QStringLiteral("yearEdit"));
    year->setText(QStringLiteral("2024"));
    // Asks for two properties in one event. The field must turn off ImEnabled alone and leave the
    // surrounding text to the normal QLineEdit answer, here "2024".
    QInputMethodQueryEvent surrounding(Qt::ImSurroundingText | Qt::ImEnabled);
    QCoreApplication::sendEvent(year, &surrounding);
    EXPECT_EQ(surrounding.value(Qt::ImSurroundingText).toString(), QStringLiteral("2024"));
    EXPECT_FALSE(surrounding.value(Qt::ImEnabled).toBool());
}

} // namespace
