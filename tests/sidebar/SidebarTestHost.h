// A scripted host for the sidebar: a real store in a temporary folder, a fixed today, the shipped
// holiday rules, and a record of everything the sidebar asked the frame to do.
#pragma once

#include "holiday/CCheckHoliday.h"
#include "sidebar/ISidebarHost.h"
#include "store/CDiaryStore.h"
#include "store/DataFolder.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QImage>
#include <QList>
#include <gtest/gtest.h>

// The host answers the sidebar from public fields that a test sets beforehand, and writes down
// each request in a list that the test reads afterwards. Entries, attachments and holidays are
// real: they come from a store created for the host and from the loaded rules. Requests to the
// frame are only recorded, so opening or deleting an entry changes neither the active date nor the
// store. Sticky notes are the exception, as their list is also what the sidebar is told when it
// asks.
class TestHost : public ISidebarHost
{
public:
    TestHost()
    {
        const QString path = DataFilePath(testenv::NewDir(QStringLiteral("sidebar")));
        store.SetPath(path);
        // The checks are EXPECT because ASSERT returns from the function, which a constructor does
        // not allow. A failure here is reported, but the test still runs.
        EXPECT_TRUE(store.Create(path));
        EXPECT_EQ(store.Open(), CDiaryStore::Opened);
        holidays.Load(QStringLiteral(MARLUNE_HOLIDAY_XML));
    }

    CDiaryStore& Store() override { return store; }
    const CCheckHoliday& Holidays() override { return holidays; }
    SidebarSettings Settings() const override { return settings; }
    // The new settings go to a separate field, so Settings() goes on returning the old ones until
    // the test copies them over.
    void SidebarSettingsChanged(const SidebarSettings& s) override { saved = s; }
    QDate LogicalToday() const override { return today; }
    DiaryDate ActiveDate() const override { return active; }
    // It always reports success and leaves active alone; a test that needs the opened date to
    // become the active one sets it itself.
    bool OpenDiary(const DiaryDate& date, bool keepOpen) override
    {
        opened.append({date, keepOpen});
        return true;
    }
    void DeleteEntry(const DiaryDate& date) override { deleted.append(date); }
    void RunFrameCommand(int command) override { frameCommands.append(command); }
    void ShowOnThisDay(const DiaryDate& date) override { onThisDay.append(date); }
    bool HasStickyNote(const DiaryDate& date) override { return stuck.contains(date); }
    void CreateStickyNote(const DiaryDate& date) override { stuck.append(date); }
    // Creating a note does not look for an existing one, so the date may be listed twice; removing
    // takes out every copy.
    void RemoveStickyNote(const DiaryDate& date) override { stuck.removeAll(date); }
    bool ChooseColours(const DiaryDate&, EntryColours* colours) override
    {
        // The offered colours are copied first, because the answer overwrites the same object
        // below.
        offered = *colours;
        // An empty answer plays a cancelled dialog: the caller's colours stay as they were.
        if (!colourAnswer)
            return false;
        *colours = *colourAnswer;
        return true;
    }
    void EntryColoursChanged(const DiaryDate& date, const EntryColours& colours) override
    {
        colourChanges.append({date, colours});
    }
    void AttachmentCommand(int command, const DiaryDate& date, int number) override
    {
        attachmentCommands.append({command, date, number});
    }
    QString TemporaryFolder() override { return testenv::NewDir(QStringLiteral("temp")); }
    void ShowMessage(int id, MsgIcon) override { messages.append(id); }

    // ---- filling the store ----
    void Entry(const DiaryDate& date, const QString& title, const QString& body = QString())
    {
        // The assertion at the end leaves only this helper, so a failed save is reported while the
        // test carries on.
        EntryData e;
        e.date = date;
        e.title = title;
        e.body = body;
        ASSERT_TRUE(store.SaveEntry(e));
    }
    void Attach(const DiaryDate& date, const QString& fileName)
    {
        const QString path = QDir(testenv::NewDir(QStringLiteral("attach"))).filePath(fileName);
        // A ".png" name gets a real picture of 80 by 60, so that it can be decoded; any other name
        // gets a few bytes of text.
        if (fileName.endsWith(QStringLiteral(".png"))) {
            QImage image(80, 60, QImage::Format_RGB32);
            // A new QImage has undefined pixels until it is filled.
            image.fill(QColor(40, 120, 200));
            ASSERT_TRUE(image.save(path));
        } else {
            // The file lives only in this block and is closed at its end, so its contents are on
            // disk before the store reads them.
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("attached text");
        }
        // Taking the highest number plus one lets repeated calls add to a date without replacing
        // earlier attachments.
        ASSERT_TRUE(store.Attach(path, date, store.HighestAttachmentNumber(date) + 1, nullptr, false));
    }

    CDiaryStore store;
    CCheckHoliday holidays;
    SidebarSettings settings;
    SidebarSettings saved;
    // A fixed day keeps results independent of the clock; a sidebar that has not been moved starts
    // from March 2024.
    QDate today{2024, 3, 15};
    DiaryDate active;
    struct Open {
        DiaryDate date;
        bool keepOpen;
    };
    QList<Open> opened;
    QList<DiaryDate> deleted, stuck, onThisDay;
    QList<int> frameCommands, messages;
    std::optional<EntryColours> colourAnswer;
    EntryColours offered;
    QList<std::pair<DiaryDate, EntryColours>> colourChanges;
    struct AttachmentCall {
        int command;
        DiaryDate date;
        int number;
    };
    QList<AttachmentCall> attachmentCommands;
};
