// Shared helpers for the store tests: a scripted UI and raw access to a closed data file.
#pragma once

#include "store/CDiaryStore.h"
#include "store/FileKey.h"
#include "store/internal/Blowfish.h"
#include "store/internal/Records.h"
#include "store/internal/StoreAccess.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QList>
#include <functional>
#include <gtest/gtest.h>

// Records every message and answers questions from a script (default: No).
class RecordingUi : public IStoreUi
{
public:
    void ShowMessage(int id, MsgIcon, const QStringList&) override { messages.append(id); }
    void ShowText(const QString& text, MsgIcon) override { texts.append(text); }
    bool AskYesNo(int id, MsgIcon, const QStringList&) override
    {
        questions.append(id);
        return answers.isEmpty() ? false : answers.takeFirst();
    }
    bool ChooseDataLocation() override
    {
        ++locationDialogs;
        return locationAnswer;
    }
    QList<int> messages, questions;
    QStringList texts;
    QList<bool> answers;
    bool locationAnswer = false;
    int locationDialogs = 0;
};

// Deciphers unit `unit` of a closed data file, lets `change` edit it, and writes it back enciphered.
inline void PatchUnit(const QString& path, uint64_t unit, const std::function<void(uint8_t*)>& change)
{
    Blowfish bf;
    const QByteArray key = FileKey(BuiltInKeyPhrase());
    bf.SetKey(reinterpret_cast<const uint8_t*>(key.constData()), size_t(key.size()));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(qint64(unit * rec::kUnit)));
    QByteArray data = f.read(rec::kUnit);
    data.resize(rec::kUnit);
    auto* p = reinterpret_cast<uint8_t*>(data.data());
    bf.Decipher(p, rec::kUnit);
    change(p);
    bf.Encipher(p, rec::kUnit);
    ASSERT_TRUE(f.seek(qint64(unit * rec::kUnit)));
    ASSERT_EQ(f.write(data), rec::kUnit);
}

// Reads and deciphers unit `unit` of a closed data file.
inline QByteArray PlainUnit(const QString& path, uint64_t unit)
{
    Blowfish bf;
    const QByteArray key = FileKey(BuiltInKeyPhrase());
    bf.SetKey(reinterpret_cast<const uint8_t*>(key.constData()), size_t(key.size()));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(qint64(unit * rec::kUnit)))
        return {};
    QByteArray data = f.read(rec::kUnit);
    if (data.size() != rec::kUnit)
        return {};
    bf.Decipher(reinterpret_cast<uint8_t*>(data.data()), rec::kUnit);
    return data;
}

// Saves `cut` over the date's entry in an open, writable store and stops the save by a crash just
// after its commit (all later writes fail): the file then holds the step's journal with the step not
// carried out, so the store reopened shows `cut` through the journal. `old` is saved again between
// attempts that stopped elsewhere. False when no stop fell there.
inline bool SaveCutAfterCommit(CDiaryStore& store, const EntryData& old, const EntryData& cut)
{
    for (int writes = 0; writes < 60; ++writes) {
        if (!store.SaveEntry(old))
            return false;
        RecordFileOf(store).File().FailWritesAfter(writes);
        static_cast<void>(store.SaveEntry(cut)); // cut off on purpose
        RecordFileOf(store).File().FailWritesAfter(-1);
        store.Close();
        if (store.Open() != CDiaryStore::Opened)
            return false;
        if (store.HasUnfinishedStep())
            return true;
    }
    return false;
}

// A store on a fresh data file in its own temporary folder.
struct StoreFixture : ::testing::Test {
    void SetUp() override
    {
        CDiaryStore::ResetFileTooLarge();
        dir = testenv::NewDir(QStringLiteral("store"));
        path = dir + QStringLiteral("/Marlune42.dat");
        store.SetUi(&ui);
        store.SetPath(path);
        ASSERT_TRUE(store.Create(path));
        ASSERT_EQ(store.Open(), CDiaryStore::Opened);
    }
    void Reopen()
    {
        store.Close();
        ASSERT_EQ(store.Open(), CDiaryStore::Opened);
    }
    // Writes a raw record of `units` units with the given type and date.
    Unit Raw(uint8_t type, DiaryDate d, uint32_t units)
    {
        QByteArray r(qsizetype(units) * rec::kUnit, '\0');
        RecordHead::For(type, d, units).EncodeInto(rec::Bytes(r));
        const uint64_t before = store.TotalUnits();
        EXPECT_TRUE(RecordFileOf(store).WriteRecord(reinterpret_cast<const uint8_t*>(r.constData())));
        (void)before;
        for (const IndexEntry& e : RecordFileOf(store).Index().Entries())
            if (e.type == type && e.SameDate(d) && e.length == units)
                return e.unit;
        return 0;
    }
    RecordingUi ui;
    CDiaryStore store;
    QString dir, path;
};
