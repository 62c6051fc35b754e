// A small diary in a temporary folder, written through the store's own saves and attachments.
#pragma once

#include "tests/support/SmallDiary.h"

#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

class StatsFixture : public SmallDiaryTest
{
protected:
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
};
