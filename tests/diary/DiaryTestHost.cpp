/*
 * Runs the diary windows against a real store and a scripted host, so tests can drive them without
 * the main window. DiaryFixture builds a TestHost, then a CDiaryManager that calls back into it,
 * and shows the area the frames live in. Tabs are kept in a plain vector with a current index,
 * while questions are recorded and answered from a queue. Teardown runs the other way: pending
 * deletions first, then manager, area and store.
 */
#include "tests/diary/DiaryTestHost.h"

#include "diary/CMarluneDoc.h"
#include "diary/CMarluneView.h"
#include "diary/DiaryDates.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QDialog>
#include <QInputMethodEvent>
#include <QTest>

namespace
{
// The widgets need one application object for the whole run.
class QtEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // QApplication keeps references to argc and argv, so they must live as long as it does.
        static int argc = 1;
        static char name[] = "test_diary";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QApplication> m_app;
};
// GoogleTest takes ownership of the environment and deletes it.
[[maybe_unused]] auto* const g_env = ::testing::AddGlobalTestEnvironment(new QtEnvironment);
} // namespace

TestHost::TestHost() : area(std::make_unique<QStackedWidget>())
{
    CDiaryStore::ResetFileTooLarge();
    // Set before Create and Open so that messages from those calls already reach this host.
    store.SetUi(this);
    dataPath = testenv::NewDir(QStringLiteral("diary")) + QStringLiteral("/Marlune42.dat");
    store.SetPath(dataPath);
    EXPECT_TRUE(store.Create(dataPath));
    EXPECT_EQ(store.Open(), CDiaryStore::Opened);
    store.SetPlainTextMode(false);
    tempFolder = testenv::NewDir(QStringLiteral("temp"));
    area->setObjectName(QStringLiteral("entryArea"));
    area->resize(700, 420);
}

TestHost::~TestHost()
{
    // Reset by hand because tabs, messages and the other members declared after manager would
    // otherwise be destroyed before it, while it may still call back into them.
    manager.reset();
    area.reset();
    store.Close();
}

bool TestHost::AddTab(const DiaryDate& date, bool pinned)
{
    if (tabs.size() >= 100)
        return false;
    tabs.push_back({date, MakeDiaryTitle(date), 150, pinned});
    current = int(tabs.size()) - 1;
    return true;
}

void TestHost::RemoveTab(int index)
{
    tabs.erase(tabs.begin() + index);
    // Only an index past the end is moved: removing the last of three tabs while it is current
    // gives 1, and removing the only tab gives -1.
    if (current >= int(tabs.size()))
        current = int(tabs.size()) - 1;
}

// The target counts positions after the removal: moving 0 to 2 in A B C gives B C A. The current
// index is left alone.
void TestHost::MoveTab(int from, int to)
{
    const DiaryTab moved = tabs.at(size_t(from));
    tabs.erase(tabs.begin() + from);
    tabs.insert(tabs.begin() + to, moved);
}

void TestHost::SetTabDate(int index, const DiaryDate& date)
{
    tabs.at(size_t(index)).date = date;
    tabs.at(size_t(index)).caption = MakeDiaryTitle(date);
}

void TestHost::ShowFrame(QWidget* frame)
{
    // A frame is added only on its first showing; later calls just raise it.
    if (area->indexOf(frame) < 0)
        area->addWidget(frame);
    area->setCurrentWidget(frame);
}

AskAnswer TestHost::Ask(int id, AskButtons, MsgIcon, const QStringList&)
{
    questions << id;
    return answers.isEmpty() ? AskAnswer::No : answers.takeFirst();
}

int TestHost::ExecDialog(QDialog& dialog)
{
    // Without a script the dialog counts as cancelled and is never run, so a test cannot hang on
    // it.
    return dialogScript ? dialogScript(dialog) : QDialog::Rejected;
}

void TestHost::ShowArea()
{
    area->show();
    area->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(area.get()));
}

void DiaryFixture::SetUp()
{
    host = std::make_unique<TestHost>();
    host->manager = std::make_unique<CDiaryManager>(*host);
    manager = host->manager.get();
    host->ShowArea();
}

void DiaryFixture::TearDown()
{
    // Windows waiting for deletion go while the manager and the store still exist.
    Settle();
    host.reset();
}

CMarluneDoc* DiaryFixture::Open(const DiaryDate& date, bool keepOpen)
{
    CMarluneDoc* doc = manager->OpenDiary(date, keepOpen);
    Settle();
    return doc;
}

void DiaryFixture::Type(CMarluneDoc* doc, const QString& text)
{
    // As an input method commits it, so any script can be typed.
    doc->View()->setFocus();
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(doc->View(), &commit);
}

void DiaryFixture::Settle()
{
    // processEvents() does not deliver deferred deletions, so they are sent explicitly, for all
    // objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}
