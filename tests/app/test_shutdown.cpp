// The ways out of a running program: every one of them runs the normal shut-down (modified entries
// saved, temporary copies removed, the window placement kept).
#include "app/CMainFrame.h"
#include "app/DiaryBridge.h"
#include "app/Dpi.h"
#include "app/TempFiles.h"
#include "diary/CDiaryManager.h"
#include "diary/CMarluneDoc.h"
#include "diary/CMarluneView.h"
#include "res/CommandIds.h"
#include "store/DataFolder.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>

namespace
{
const DiaryDate kToday{2024, 5, 10}; // the fixed clock's day

QString FolderWithDataFile(const QString& password = QString())
{
    const QString folder = testenv::NewDir(QStringLiteral("shutdown"));
    CDiaryStore store;
    store.SetPath(DataFilePath(folder));
    EXPECT_TRUE(store.Create(DataFilePath(folder)));
    EXPECT_EQ(store.Open(), CDiaryStore::Opened);
    store.SetPlainTextMode(true);
    if (!password.isEmpty())
        store.SetPassword(password);
    store.Close();
    return folder;
}

// A copy of an attachment handed to another program, as the temporary folder holds them.
QString AddTemporaryCopy(CMarluneApp& app)
{
    const QString path = QDir(CTempFiles::Folder()).filePath(QStringLiteral("写真.jpg"));
    EXPECT_TRUE(QDir().mkpath(CTempFiles::Folder()));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("jpeg");
    file.close();
    app.TempFiles().Add(path);
    return path;
}

// Places the window away from where the profile had it, so that a stored placement shows.
WindowEdges MoveWindow(CMainFrame* frame)
{
    frame->setGeometry(QRect(140, 90, 910, 650));
    QTest::qWait(50);
    return EdgesOf(frame->geometry());
}

void ExpectPlacementStored(const AppRun& run, const WindowEdges& edges)
{
    EXPECT_EQ(run.profile.values.value(QStringLiteral("WINDOW_POS/POS_LEFT")).toInt(), edges.left);
    EXPECT_EQ(run.profile.values.value(QStringLiteral("WINDOW_POS/POS_TOP")).toInt(), edges.top);
    EXPECT_EQ(run.profile.values.value(QStringLiteral("WINDOW_POS/POS_RIGHT")).toInt(), edges.right);
    EXPECT_EQ(run.profile.values.value(QStringLiteral("WINDOW_POS/POS_BOTTOM")).toInt(), edges.bottom);
}

// "データ設定" to a file with a password, and the prompt cancelled: the program ends, but as a
// close would end it. The prompt of such a re-run offers no way to yet another data file.
TEST(Shutdown, CancelledPromptOfARerunStillRunsTheShutDown)
{
    const QString locked = FolderWithDataFile(QStringLiteral("secret"));
    AppRun run;
    run.UseFolder(FolderWithDataFile());
    ASSERT_TRUE(run.Start());
    CMainFrame* frame = run.app->Frame();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    const WindowEdges edges = MoveWindow(frame);
    const QString copy = AddTemporaryCopy(*run.app);

    run.prompts.dialogs.push_back([&](QDialog& d) {
        d.findChild<QComboBox*>(QStringLiteral("dataFolderCombo"))->setEditText(locked);
        ClickButton(d, "okButton");
    });
    bool dataSettingsOffered = true;
    run.prompts.dialogs.push_back([&](QDialog& d) {
        dataSettingsOffered = d.findChild<QWidget*>(QStringLiteral("dataSettingsButton"))->isVisible();
    }); // left open: cancelled
    frame->ExecuteCommand(Cmd::DataSettings);
    EXPECT_EQ(run.prompts.dialogNames,
              QStringList({QStringLiteral("dataSettingsDialog"), QStringLiteral("passwordDialog")}));
    EXPECT_FALSE(dataSettingsOffered);
    EXPECT_FALSE(frame->isVisible());
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_FALSE(QFileInfo::exists(CTempFiles::Folder()));
    run.Stop();
    ExpectPlacementStored(run, edges);
}

// The session ending (SIGTERM from the desktop or a shutdown, SIGHUP from a closed terminal) saves
// the entry being written and ends the program as a close would.
class TerminationSignal : public ::testing::TestWithParam<int>
{
};
TEST_P(TerminationSignal, SavesTheEntryAndRunsTheShutDown)
{
    const QString folder = FolderWithDataFile();
    AppRun run;
    run.UseFolder(folder);
    ASSERT_TRUE(run.Start());
    CMainFrame* frame = run.app->Frame();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    const WindowEdges edges = MoveWindow(frame);
    const QString copy = AddTemporaryCopy(*run.app);
    frame->ExecuteCommand(Cmd::OpenToday);
    CMarluneDoc* doc = run.app->DiaryWindows()->Manager().Active();
    ASSERT_NE(doc, nullptr);
    QTest::keyClicks(doc->View(), QStringLiteral("written just before"));
    ASSERT_TRUE(doc->IsModified());

    ASSERT_EQ(std::raise(GetParam()), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!frame->isVisible(), 3000);
    EXPECT_EQ(run.app->Store().ReadPlainBodyText(kToday), QStringLiteral("written just before"));
    EXPECT_FALSE(QFileInfo::exists(copy));
    run.Stop();
    ExpectPlacementStored(run, edges);
}
INSTANTIATE_TEST_SUITE_P(Signals, TerminationSignal, ::testing::Values(SIGTERM, SIGHUP),
                         [](const auto& info) { return info.param == SIGTERM ? "SIGTERM" : "SIGHUP"; });
} // namespace
