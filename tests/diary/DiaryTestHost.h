// A main window stand-in for the diary windows: a real store in a temporary folder, a plain tab
// list, and recorded messages with scripted answers and dialogs.
#pragma once

#include "diary/CDiaryManager.h"
#include "diary/IDiaryHost.h"
#include "store/CDiaryStore.h"

#include <QList>
#include <QStackedWidget>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

class TestHost : public IDiaryHost, public IStoreUi
{
public:
    TestHost();
    ~TestHost() override;

    CDiaryStore& Store() override { return store; }
    const DiarySettings& Settings() const override { return settings; }
    void SetSelectedColor(uint32_t ref) override { settings.selectedColor = ref; }
    QDateTime Now() const override { return now; }
    bool BlinkPhase() const override { return false; }

    int TabCount() const override { return int(tabs.size()); }
    DiaryTab Tab(int index) const override { return tabs.at(size_t(index)); }
    int CurrentTab() const override { return current; }
    void SetCurrentTab(int index) override { current = index; }
    int FirstVisibleTab() const override { return first; }
    void SetFirstVisibleTab(int index) override { first = index; }
    bool AddTab(const DiaryDate& date, bool pinned) override;
    void RemoveTab(int index) override;
    void MoveTab(int from, int to) override;
    void SetTabPinned(int index, bool pinned) override { tabs.at(size_t(index)).pinned = pinned; }
    void SetTabDate(int index, const DiaryDate& date) override;
    void StartTabPressTimer() override {}
    bool TabPressPending() const override { return false; }

    QWidget* FrameParent() override { return area.get(); }
    void ShowFrame(QWidget* frame) override;
    void EntriesOpenChanged(bool) override {}
    void SetPreviousActiveDate(const DiaryDate& date) override { previous = date; }

    void AddRecentEntry(const QString& title) override { recent << title; }
    void RefreshDay(const DiaryDate& date, const QString&, const QString&, const EntryColours&) override
    {
        refreshed << date;
    }
    void RebuildDayList() override { ++rebuilds; }
    bool HasStickyNote(const DiaryDate& date) const override { return stickyNotes.contains(date.Key()); }
    void RemoveStickyNote(const DiaryDate& date) override { stickyNotes.removeAll(date.Key()); }
    void EntryCommand(int id, const DiaryDate&) override { entryCommands << id; }
    void ShowAttachment(const DiaryDate& date, int number, bool picture) override
    {
        shownAttachments << QStringLiteral("%1-%2-%3").arg(date.Key()).arg(number).arg(picture);
    }
    void OpenUrl(const QUrl& url) override { urls << url; }
    void SearchWeb(int, const QString& text) override { searches << text; }

    QString TemporaryFolder() override { return tempFolder; }
    void OpenWithProgram(const DiaryDate& date, int number) override
    {
        openedWithProgram << QStringLiteral("%1-%2").arg(date.Key()).arg(number);
    }
    void SetAttachFolder(bool save, const QString& folder) override
    {
        (save ? settings.attachSaveFolder : settings.attachLoadFolder) = folder;
    }
    // Answered from `chosenFiles` in order; Cancel when it is empty.
    QString ChooseFile(bool, const QString&, const QString& start, const QStringList&) override
    {
        fileDialogStarts << start;
        return chosenFiles.isEmpty() ? QString() : chosenFiles.takeFirst();
    }

    // Messages of the windows and of the store go to one list.
    void ShowMessage(int id, MsgIcon, const QStringList& = {}) override { messages << id; }
    void ShowText(const QString&, MsgIcon) override {}
    bool AskYesNo(int id, MsgIcon icon, const QStringList& args) override
    {
        return Ask(id, AskButtons::YesNo, icon, args) == AskAnswer::Yes;
    }
    AskAnswer Ask(int id, AskButtons, MsgIcon, const QStringList& = {}) override;
    int ExecDialog(QDialog& dialog) override;

    // Opens and shows the window area so that focus works.
    void ShowArea();

    CDiaryStore store;
    DiarySettings settings;
    std::unique_ptr<QStackedWidget> area;
    std::unique_ptr<CDiaryManager> manager;
    std::vector<DiaryTab> tabs;
    int current = -1;
    int first = 0;
    DiaryDate previous;
    QDateTime now = QDateTime(QDate(2024, 1, 5), QTime(21, 7, 3));
    QStringList recent, stickyNotes, searches, shownAttachments;
    QList<DiaryDate> refreshed;
    QList<int> messages, questions, entryCommands;
    QList<AskAnswer> answers; // taken in order; No when empty
    QList<QUrl> urls;
    std::function<int(QDialog&)> dialogScript;
    int rebuilds = 0;
    QString dataPath;
    QString tempFolder;
    QStringList chosenFiles, fileDialogStarts, openedWithProgram;
};

// A fresh host and store for each test, decorated mode unless a test says otherwise.
struct DiaryFixture : ::testing::Test {
    void SetUp() override;
    void TearDown() override;
    CMarluneDoc* Open(const DiaryDate& date, bool keepOpen = false);
    // Types text into the body of a document.
    void Type(CMarluneDoc* doc, const QString& text);
    // Lets deferred deletions of closed windows happen.
    static void Settle();

    std::unique_ptr<TestHost> host;
    CDiaryManager* manager = nullptr;
};
