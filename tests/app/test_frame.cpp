// The main frame's commands, driven through its keys, menus and dialogs.
#include "app/CDonationMsgDlg.h"
#include "app/CFontColorDlg.h"
#include "app/CMainFrame.h"
#include "app/Clock.h"
#include "app/Commands.h"
#include "app/DeferredIcons.h"
#include "app/TabList.h"
#include "app/TempFiles.h"
#include "diary/CPicViewerWnd.h"
#include "res/MarluneStrings.h"
#include "store/CDiaryStore.h"
#include "store/DataFolder.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDialog>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTest>
#include <gtest/gtest.h>

#include <map>

namespace
{
// Stands in for the diary windows: remembers what was opened.
class FakeDiaries : public IDiaryWindows
{
public:
    bool OpenDiary(const DiaryDate& date, bool keepOpen) override
    {
        opened.push_back({date, keepOpen});
        return true;
    }
    int OpenCount() const override { return 0; }
    void CloseAll() override { ++closeAllCalls; }
    bool HandleCommand(int id) override
    {
        commands.push_back(id);
        return true;
    }
    std::vector<std::pair<DiaryDate, bool>> opened;
    std::vector<int> commands;
    int closeAllCalls = 0;
};

class FrameTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        folder = testenv::NewDir(QStringLiteral("frame"));
        run.UseFolder(folder);
        // Create the data file in the chosen folder, and write it in plain text.
        run.prompts.answers = {Answer::Yes, Answer::Yes};
        ASSERT_TRUE(run.Start());
        frame = run.app->Frame();
        frame->SetDiaryWindows(&diaries);
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
        run.prompts.questions.clear();
    }
    void TearDown() override
    {
        frame->SetDiaryWindows(nullptr);
        run.Stop();
    }
    // Keys reach the frame's shortcuts only while it is the active window (a dialog may just have closed).
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
        QTest::keyClick(frame, key, modifiers);
    }
    QMenu* Menu(int index)
    {
        return frame->menuBar()->findChild<QMenu*>(QStringLiteral("menu%1").arg(index));
    }
    QStringList RecentTexts()
    {
        Q_EMIT Menu(0)->aboutToShow();
        QStringList texts;
        for (QAction* a : frame->findChild<QMenu*>(QStringLiteral("recentMenu"))->actions())
            texts.append(a->text());
        return texts;
    }

    AppRun run;
    QString folder;
    CMainFrame* frame = nullptr;
    FakeDiaries diaries;
};

TEST_F(FrameTest, MenuWithoutEntriesHasItsTexts)
{
    QStringList texts;
    for (QAction* a : Menu(0)->actions())
        texts.append(a->isSeparator() ? QStringLiteral("-") : a->text());
    const QStringList expected = {QStringLiteral("今日の日記を開く(&T)\tCtrl+T"),
                                  QStringLiteral("昨日の日記を開く(&Y)\tCtrl+Y"),
                                  QStringLiteral("日付を指定して開く(&I)\tCtrl+I"),
                                  QStringLiteral("先頭の日記を開く(&N)\tCtrl+↓"),
                                  QStringLiteral("最後の日記を開く(&R)\tCtrl+↑"),
                                  QStringLiteral("最近開いた日記(&F)"),
                                  QStringLiteral("-"),
                                  QStringLiteral("マルーンの終了(&X)")};
    EXPECT_EQ(texts, expected);
    QStringList titles;
    for (QAction* a : frame->menuBar()->actions())
        titles.append(a->text());
    EXPECT_EQ(titles, QStringList({QStringLiteral("ファイル(&F)"), QStringLiteral("編集(&E)"),
                                   QStringLiteral("設定(&S)"), QStringLiteral("表示(&V)"),
                                   QStringLiteral("その他(&T)"), QStringLiteral("ヘルプ(&H)")}));
}

TEST_F(FrameTest, PlainTextModeOffersNoFormatBar)
{
    ASSERT_TRUE(run.app->PlainTextMode()); // chosen at the first start
    Q_EMIT Menu(3)->aboutToShow();
    EXPECT_FALSE(frame->findChild<QAction*>(QStringLiteral("cmd_%1").arg(Cmd::ToggleFormatBar))->isVisible());
    EXPECT_TRUE(frame->findChild<QAction*>(QStringLiteral("cmd_%1").arg(Cmd::ToggleToolbar))->isVisible());
}

TEST_F(FrameTest, RecentEntriesKeepTheEightNewestNewestFirst)
{
    for (int day = 1; day <= 9; ++day)
        frame->AddRecentEntry(QStringLiteral("2024年05月%1日(金)").arg(day, 2, 10, QLatin1Char('0')));
    QStringList texts = RecentTexts();
    ASSERT_EQ(texts.size(), 8);
    EXPECT_EQ(texts.first(), QStringLiteral("2024年05月09日(金)"));
    EXPECT_EQ(texts.last(), QStringLiteral("2024年05月02日(金)"));
    frame->AddRecentEntry(QStringLiteral("2024年05月02日(金)"));
    texts = RecentTexts();
    EXPECT_EQ(texts.size(), 8);
    EXPECT_EQ(texts.first(), QStringLiteral("2024年05月02日(金)"));
    EXPECT_EQ(texts.at(1), QStringLiteral("2024年05月09日(金)"));
}

TEST_F(FrameTest, RecentItemOpensTheDateOfItsTitle)
{
    const std::pair<QString, DiaryDate> cases[] = {
        {QStringLiteral("2021年03月04日(木)"), {2021, 3, 4}},
        {QStringLiteral("2021年03月"), {2021, 3, 0}},
        {QStringLiteral("2021年"), {2021, 0, 0}},
        {QStringLiteral("2021年03-04日"), {2021, 0, 0}}, // no "月" at the eighth character
    };
    for (const auto& [title, date] : cases) {
        diaries.opened.clear();
        frame->AddRecentEntry(title);
        RecentTexts();
        frame->findChild<QMenu*>(QStringLiteral("recentMenu"))->actions().first()->trigger();
        ASSERT_EQ(diaries.opened.size(), 1u) << title.toStdString();
        EXPECT_EQ(diaries.opened[0].first, date) << title.toStdString();
        EXPECT_TRUE(diaries.opened[0].second);
    }
}

TEST_F(FrameTest, DateDialogOpensAndRemembersTheDate)
{
    run.prompts.dialogs.push_back([](QDialog& d) {
        TypeInto(d, "yearEdit", QStringLiteral("2022"));
        TypeInto(d, "monthEdit", QStringLiteral("2"));
        TypeInto(d, "dayEdit", QString());
        ClickButton(d, "okButton");
    });
    Press(Qt::Key_I, Qt::ControlModifier);
    ASSERT_EQ(diaries.opened.size(), 1u);
    EXPECT_EQ(diaries.opened[0].first, DiaryDate({2022, 2, 0}));
    QString presetMonth;
    run.prompts.dialogs.push_back(
        [&](QDialog& d) { presetMonth = d.findChild<QLineEdit*>(QStringLiteral("monthEdit"))->text(); });
    Press(Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(presetMonth, QStringLiteral("2"));
    EXPECT_EQ(run.prompts.dialogNames,
              QStringList({QStringLiteral("specifyDateDialog"), QStringLiteral("specifyDateDialog")}));
}

TEST_F(FrameTest, OldestAndNewestEntryWhenNoneIsOpen)
{
    CDiaryStore& store = run.app->Store();
    // Notes sort among the days (a year note before its January, a later year with a note only) and
    // are passed over: the keys open days.
    for (const DiaryDate& d : {DiaryDate{2023, 8, 9}, DiaryDate{2020, 3, 4}, DiaryDate{2021, 1, 1},
                               DiaryDate{2020, 0, 0}, DiaryDate{2020, 3, 0}, DiaryDate{2024, 0, 0}})
        ASSERT_TRUE(store.SaveEntry({d, QStringLiteral("t"), QString(), {}, QStringLiteral("body"), {}}));
    Press(Qt::Key_Down, Qt::ControlModifier);
    Press(Qt::Key_Up, Qt::ControlModifier);
    ASSERT_EQ(diaries.opened.size(), 2u);
    EXPECT_EQ(diaries.opened[0], std::make_pair(DiaryDate{2020, 3, 4}, false));
    EXPECT_EQ(diaries.opened[1], std::make_pair(DiaryDate{2023, 8, 9}, false));
}

// No key stands for two actions of the window: Qt would then fire neither.
TEST_F(FrameTest, NoTwoActionsShareAKey)
{
    std::map<QString, QString> owner;
    for (QAction* action : frame->findChildren<QAction*>()) {
        for (const QKeySequence& keys : action->shortcuts()) {
            const QString key = keys.toString(QKeySequence::PortableText) + QLatin1Char('/') +
                                QString::number(action->shortcutContext());
            const auto [it, inserted] = owner.emplace(key, action->objectName());
            EXPECT_TRUE(inserted) << key.toStdString() << ": " << it->second.toStdString() << " and "
                                  << action->objectName().toStdString();
        }
    }
    EXPECT_FALSE(owner.empty());
}

// Each key does what the menu shows: Ctrl+Y opens yesterday outside an edit box and is redo inside
// one; Ctrl+F4 closes the active entry; Ctrl+T opens today.
TEST_F(FrameTest, KeysDoWhatTheMenuShows)
{
    const QDate today = run.app->GetLogicalToday();
    Press(Qt::Key_Y, Qt::ControlModifier);
    Press(Qt::Key_T, Qt::ControlModifier);
    Press(Qt::Key_F4, Qt::ControlModifier);
    const std::vector<std::pair<DiaryDate, bool>> expected = {{ToDiaryDate(today.addDays(-1)), true},
                                                              {ToDiaryDate(today), true}};
    EXPECT_EQ(diaries.opened, expected);
    EXPECT_EQ(diaries.commands, std::vector<int>{Cmd::CloseEntry});

    auto* edit = new QLineEdit(frame);
    edit->setGeometry(10, 200, 100, 24);
    edit->show();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("abc"));
    edit->undo();
    ASSERT_TRUE(edit->text().isEmpty());
    QTest::keyClick(edit, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), QStringLiteral("abc"));
    EXPECT_EQ(diaries.opened.size(), 2u);
}

// A face chosen in the font dialog replaces the stored one.
TEST_F(FrameTest, FontDialogStoresAnotherFace)
{
    run.app->Settings().fontName = QStringLiteral("ＭＳ Ｐゴシック");
    run.prompts.dialogs.push_back([](QDialog& d) {
        static_cast<CFontColorDlg&>(d).FontPicker()->setCurrentFont(QFont(QStringLiteral("IPAMincho")));
        ClickButton(d, "okButton");
    });
    frame->ExecuteCommand(Cmd::Font);
    EXPECT_EQ(run.app->Settings().fontName, QStringLiteral("IPAMincho"));
}

// Enter in the donation dialog closes it; only the button itself opens the page.
TEST(DonationDialog, EnterClosesWithoutOpeningThePage)
{
    for (const bool atStartup : {false, true}) {
        ScriptedPrompts prompts;
        CDonationMsgDlg dialog(prompts, atStartup);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        dialog.findChild<QPushButton*>(QStringLiteral("openDonationButton"))->setFocus();
        QTest::keyClick(&dialog, Qt::Key_Return);
        EXPECT_FALSE(dialog.isVisible()) << atStartup;
        EXPECT_TRUE(prompts.urls.isEmpty()) << atStartup;
    }
}

TEST_F(FrameTest, SearchWebEncodesEveryByte)
{
    WebAddresses addresses;
    addresses.google = QStringLiteral("https://g.example/s?q=");
    addresses.yahoo = QStringLiteral("https://y.example/s?p=");
    SetWebAddresses(addresses);
    frame->SearchWeb(SearchEngine::Google, QStringLiteral("日記"));
    frame->SearchWeb(SearchEngine::Yahoo, QStringLiteral("a b"));
    frame->SearchWeb(SearchEngine::Google, QString(101, QLatin1Char('x')));
    ASSERT_EQ(run.prompts.urls.size(), 2);
    EXPECT_EQ(run.prompts.urls[0].toString(QUrl::FullyEncoded),
              QStringLiteral("https://g.example/s?q=%E6%97%A5%E8%A8%98"));
    EXPECT_EQ(run.prompts.urls[1], QUrl(QStringLiteral("https://y.example/s?p=a%20b")));
    EXPECT_EQ(run.prompts.messages, QList<int>{Str::TextTooLong});
    // The address itself writes every byte, letters included.
    EXPECT_EQ(SearchAddress(SearchEngine::Bing, QStringLiteral("a b~")),
              CurrentWebAddresses().bing + QStringLiteral("%61%20%62%7E"));
    SetWebAddresses(WebAddresses());
}

TEST_F(FrameTest, CtrlOSwitchesBetweenDefaultAndChosenFolder)
{
    CAppSettings& s = run.app->Settings();
    // In the chosen folder: Ctrl+O moves to the default folder (creating its data file).
    Press(Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(s.fileLocationDefault, 1);
    EXPECT_EQ(run.app->Store().Path(), DataFilePath(DefaultDataFolder()));
    EXPECT_TRUE(run.app->Store().IsOpen());
    // And back, since FILE/LOCATION is set.
    Press(Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(s.fileLocationDefault, 0);
    EXPECT_EQ(run.app->Store().Path(), DataFilePath(folder));
    // Without a chosen folder there is nothing to switch to.
    Press(Qt::Key_O, Qt::ControlModifier);
    s.fileLocation.clear();
    const int closes = diaries.closeAllCalls;
    Press(Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(s.fileLocationDefault, 1);
    EXPECT_EQ(diaries.closeAllCalls, closes);
}

// Commands of the frame by every way they are reached: what the diary windows are asked to open.
struct CommandCase {
    const char* name;
    DiaryDate previous; // the previously active entry the frame knows of (year 0: none)
    std::function<void(FrameTest&)> run;
    std::vector<std::pair<DiaryDate, bool>> opened;
};
class FrameCommands : public FrameTest, public ::testing::WithParamInterface<CommandCase>
{
public:
    void ClickToolbar(int id)
    {
        auto* button = frame->findChild<QWidget*>(QStringLiteral("cmd%1").arg(id));
        ASSERT_NE(button, nullptr) << id;
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
};
TEST_P(FrameCommands, OpenWhatTheyName)
{
    frame->SetPreviousActiveDate(GetParam().previous);
    GetParam().run(*this);
    EXPECT_EQ(diaries.opened, GetParam().opened);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameCommands,
    ::testing::Values(
        CommandCase{"BackToPreviousByKeys",
                    {2024, 5, 3},
                    [](FrameTest& t) { t.Press(Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier); },
                    {{{2024, 5, 3}, false}}},
        CommandCase{"BackToPreviousByToolbar",
                    {2024, 4, 0},
                    [](FrameTest& t) { static_cast<FrameCommands&>(t).ClickToolbar(Cmd::BackToPrevious); },
                    {{{2024, 4, 0}, false}}},
        CommandCase{"BackToPreviousWithoutOne",
                    {0, 0, 0},
                    [](FrameTest& t) { t.frame->ExecuteCommand(Cmd::BackToPrevious); },
                    {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The toolbar's background follows STYLE/COLOR: its base colour shows at the right edge.
class ToolbarScheme : public FrameTest, public ::testing::WithParamInterface<std::pair<int, QColor>>
{
};
TEST_P(ToolbarScheme, PaintsTheSchemesBase)
{
    run.app->Settings().styleColor = GetParam().first;
    auto* bar = frame->findChild<QWidget*>(QStringLiteral("cmdBar"));
    ASSERT_NE(bar, nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(bar->grab().toImage().pixelColor(bar->width() - 1, 1), GetParam().second, 2000);

    // The format bar's texture is tinted like the scheme's base (yellow, blue or neutral grey),
    // at the right where no box or button covers it.
    auto* formatBar = frame->findChild<QWidget*>(QStringLiteral("editBar"));
    ASSERT_NE(formatBar, nullptr);
    const QColor base = GetParam().second;
    auto tint = [](const QColor& c) { return (c.blue() > c.red()) - (c.blue() < c.red()); };
    QTRY_COMPARE_WITH_TIMEOUT(
        tint(formatBar->grab().toImage().pixelColor(formatBar->width() - 3, formatBar->height() / 2)),
        tint(base), 2000);
}

TEST_F(FrameTest, EmptyAreaShowsTheBodyColourBelowTheTabStrip)
{
    run.app->Settings().mainBackColor = 0x00336699; // 0x00BBGGRR
    auto* page = frame->findChild<QWidget*>(QStringLiteral("emptyEntryPage"));
    ASSERT_NE(page, nullptr);
    const QImage shot = page->grab().toImage();
    EXPECT_EQ(shot.pixelColor(5, 2), QColor(240, 240, 255));
    EXPECT_EQ(shot.pixelColor(5, 24), QColor(128, 128, 128));
    EXPECT_EQ(shot.pixelColor(5, shot.height() - 2), QColor(0x99, 0x66, 0x33));
}

// The default font dialog carries the text colour; a face the system lacks stays as stored when
// it is left alone, and nothing is rewritten when nothing changed.
TEST_F(FrameTest, FontDialogChangesColourAndKeepsTheStoredFace)
{
    CAppSettings& s = run.app->Settings();
    s.fontName = QStringLiteral("ＭＳ Ｐゴシック");
    s.fontColor = 0;
    run.prompts.dialogs.push_back([](QDialog& d) { ClickButton(d, "okButton"); });
    frame->ExecuteCommand(Cmd::Font);
    EXPECT_EQ(s.fontName, QStringLiteral("ＭＳ Ｐゴシック"));
    EXPECT_EQ(diaries.closeAllCalls, 0);

    run.prompts.dialogs.push_back([](QDialog& d) {
        auto& dialog = static_cast<CFontColorDlg&>(d);
        EXPECT_EQ(dialog.SelectedColour(), QColor(0, 0, 0));
        dialog.SetColour(QColor(0x11, 0x22, 0x33));
        ClickButton(d, "okButton");
    });
    frame->ExecuteCommand(Cmd::Font);
    EXPECT_EQ(s.fontColor, 0x00332211);
    EXPECT_EQ(s.fontName, QStringLiteral("ＭＳ Ｐゴシック"));
    EXPECT_EQ(diaries.closeAllCalls, 1);
    EXPECT_EQ(run.prompts.dialogNames.last(), QStringLiteral("fontColorDialog"));
}
INSTANTIATE_TEST_SUITE_P(Schemes, ToolbarScheme,
                         ::testing::Values(std::pair{0, QColor(255, 255, 230)},
                                           std::pair{1, QColor(235, 245, 255)},
                                           std::pair{2, QColor(215, 215, 215)},
                                           std::pair{3, QColor(245, 245, 245)}));

TEST_F(FrameTest, WholeFileCommandsConfirmAndReport)
{
    const QString backups = testenv::NewDir(QStringLiteral("backups"));
    run.app->Settings().backupLocationDefault = 0;
    run.app->Settings().backupLocation = backups;
    run.prompts.answers = {Answer::Yes};
    frame->ExecuteCommand(Cmd::Backup);
    EXPECT_EQ(run.prompts.questions, QList<int>{Str::AskBackup});
    EXPECT_EQ(run.prompts.messages, QList<int>{Str::BackupDone});
    EXPECT_EQ(QDir(backups).entryList(QDir::Files).size(), 1);

    run.prompts.messages.clear();
    run.prompts.answers = {Answer::Yes};
    frame->ExecuteCommand(Cmd::Compact);
    EXPECT_EQ(run.prompts.questions.last(), Str::AskCompact);
    EXPECT_EQ(run.prompts.messages, QList<int>{Str::CompactDone});

    run.prompts.messages.clear();
    run.prompts.answers = {Answer::No};
    frame->ExecuteCommand(Cmd::CompactToo);
    EXPECT_EQ(run.prompts.questions.last(), Str::AskCompact);
    EXPECT_TRUE(run.prompts.messages.isEmpty());
    EXPECT_TRUE(run.app->Store().IsOpen());
    EXPECT_GE(diaries.closeAllCalls, 3); // every whole-file command closes the entries first
}

TEST_F(FrameTest, TimelineOpensTodayThenForwards)
{
    run.clock.now = QDateTime(QDate(2024, 5, 11), QTime(1, 0)); // before 3 o'clock: still the 10th
    Press(Qt::Key_F11);
    ASSERT_EQ(diaries.opened.size(), 1u);
    EXPECT_EQ(diaries.opened[0].first, DiaryDate({2024, 5, 10}));
    EXPECT_EQ(diaries.commands, std::vector<int>{Cmd::Timeline});
}
} // namespace

// Dragging a tab moves it among the others; the current tab stays the same entry.
TEST(TabList, MoveKeepsTheCurrentEntryCurrent)
{
    struct Case {
        int current, from, to;
        std::vector<int> days; // the tabs' days afterwards
        int currentAfter;
    };
    const Case cases[] = {
        {0, 0, 2, {2, 3, 1, 4}, 2}, // the current tab itself moves right
        {3, 3, 0, {4, 1, 2, 3}, 0}, // ... and left
        {2, 0, 3, {2, 3, 4, 1}, 1}, // a tab from before the current one moves past it
        {1, 3, 0, {4, 1, 2, 3}, 2}, // a tab from after the current one moves before it
        {3, 0, 1, {2, 1, 3, 4}, 3}, // a move beside the current tab leaves it alone
        {1, 1, 7, {1, 2, 3, 4}, 1}, // out of range: nothing
    };
    for (const Case& c : cases) {
        CTabList tabs;
        for (int day = 1; day <= 4; ++day)
            ASSERT_TRUE(tabs.Add({2024, 5, day}, false));
        tabs.SetCurrent(c.current);
        tabs.Move(c.from, c.to);
        std::vector<int> days;
        for (int i = 0; i < tabs.Count(); ++i)
            days.push_back(tabs.At(i).date.day);
        EXPECT_EQ(days, c.days) << c.from << "->" << c.to;
        EXPECT_EQ(tabs.Current(), c.currentAfter) << c.from << "->" << c.to;
    }
}

namespace
{
// Pictures open in the one viewer, other files (and pictures, when the internal viewer is off) in
// their program from a read-only copy in the program's temporary folder, which goes at exit.
TEST_F(FrameTest, AttachmentsOpenInTheViewerOrTheirProgram)
{
    CDiaryStore& store = run.app->Store();
    const DiaryDate day{2024, 5, 10};
    const QString files = testenv::NewDir(QStringLiteral("files"));
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(files + QStringLiteral("/p.png"), "PNG"));
    QFile memo(files + QStringLiteral("/memo.txt"));
    ASSERT_TRUE(memo.open(QIODevice::WriteOnly));
    memo.write("memo");
    memo.close();
    ASSERT_TRUE(store.Attach(files + QStringLiteral("/p.png"), day, 1, nullptr, false));
    ASSERT_TRUE(store.Attach(memo.fileName(), day, 2, nullptr, false));

    frame->ShowAttachment(day, 1, true);
    ASSERT_NE(frame->PictureViewer(), nullptr);
    EXPECT_TRUE(frame->PictureViewer()->isVisible());
    EXPECT_EQ(frame->PictureViewer()->Name(), QStringLiteral("p.png"));
    frame->PictureViewer()->close();
    EXPECT_TRUE(run.prompts.urls.isEmpty());

    frame->ShowAttachment(day, 2, false);
    ASSERT_EQ(run.prompts.urls.size(), 1);
    const QString path = run.prompts.urls[0].toLocalFile();
    EXPECT_TRUE(path.startsWith(CTempFiles::Folder() + QLatin1Char('/'))) << path.toStdString();
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("memo.txt"));
    EXPECT_FALSE(QFileInfo(path).permissions() & QFile::WriteOwner); // root may write anything
    EXPECT_EQ(run.app->TempFiles().Files(), QStringList{path});

    run.app->Settings().noUseInternalPicViewer = 1;
    frame->ShowAttachment(day, 1, true);
    ASSERT_EQ(run.prompts.urls.size(), 2);
    EXPECT_EQ(QFileInfo(run.prompts.urls[1].toLocalFile()).fileName(), QStringLiteral("p.png"));

    run.app->TempFiles().DeleteAll(run.prompts, frame);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(QFileInfo::exists(CTempFiles::Folder()));
}

TEST_F(FrameTest, AttachedFileManagerClosesTheEntriesFirst)
{
    run.prompts.dialogs.push_back([](QDialog&) {});
    frame->ExecuteCommand(Cmd::AttachedFiles);
    EXPECT_EQ(diaries.closeAllCalls, 1);
    EXPECT_EQ(run.prompts.dialogNames, QStringList{QStringLiteral("fileManageDialog")});
}
} // namespace

// The style's standard icons, read at their first use, are the base style's icons.
TEST(DeferredIcons, AreTheBaseStylesIcons)
{
    CDeferredIconStyle style(QStyleFactory::create(QStringLiteral("fusion")));
    for (const QStyle::StandardPixmap which : {QStyle::SP_ToolBarHorizontalExtensionButton,
                                               QStyle::SP_DialogOkButton, QStyle::SP_MessageBoxWarning}) {
        SCOPED_TRACE(int(which));
        QStyleOption rightToLeft;
        rightToLeft.direction = Qt::RightToLeft;
        const QStyleOption* const rtl = &rightToLeft;
        for (const QStyleOption* option : {static_cast<const QStyleOption*>(nullptr), rtl}) {
            const QIcon deferred = style.standardIcon(which, option);
            const QIcon direct = style.baseStyle()->standardIcon(which, option);
            EXPECT_FALSE(deferred.isNull());
            EXPECT_EQ(deferred.actualSize(QSize(64, 64)), direct.actualSize(QSize(64, 64)));
            EXPECT_EQ(deferred.pixmap(16).toImage(), direct.pixmap(16).toImage());
            EXPECT_EQ(deferred.pixmap(QSize(32, 32), QIcon::Disabled).toImage(),
                      direct.pixmap(QSize(32, 32), QIcon::Disabled).toImage());
        }
    }
}
