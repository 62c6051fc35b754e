// A small diary in a temporary folder, written through the store's own saves and attachments.
#pragma once

#include "store/CDiaryStore.h"
#include "store/DataFolder.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

class StatsFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = testenv::NewDir(QStringLiteral("stats"));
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

    // A plain file, or with `picture` a small PNG, stored as attachment `number`.
    void Attach(const DiaryDate& date, int number, const QString& name, bool picture = false)
    {
        const QString file = dir + QLatin1Char('/') + name;
        if (picture) {
            QImage image(8, 8, QImage::Format_RGB32);
            image.fill(Qt::red);
            ASSERT_TRUE(image.save(file, "PNG"));
        } else {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("data");
        }
        ASSERT_TRUE(store.Attach(file, date, number, nullptr, false));
    }

    QString dir;
    CDiaryStore store;
};
