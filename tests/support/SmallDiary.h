// A test with a new, open data file in a temporary folder, filled through the store's own saves.
// Header only: the suites that use it link the store themselves.
#pragma once

#include "store/CDiaryStore.h"
#include "store/DataFolder.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

class SmallDiaryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = testenv::NewDir(QStringLiteral("diary"));
        const QString path = DataFilePath(dir);
        store.SetPath(path);
        ASSERT_TRUE(store.Create(path));
        ASSERT_EQ(store.Open(), CDiaryStore::Opened);
    }

    void Save(const DiaryDate& date, const QString& title, const QString& body)
    {
        EntryData e;
        e.date = date;
        e.title = title;
        e.body = body;
        ASSERT_TRUE(store.SaveEntry(e));
    }

    QString dir;
    CDiaryStore store;
};
