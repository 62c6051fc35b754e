// marlune-cli onthisday and stats: they print what the library gives for the same diary.
#include "holiday/CCheckHoliday.h"
#include "stats/CDiaryStatistics.h"
#include "stats/COnThisDay.h"
#include "store/DataFolder.h"
#include "tests/support/CliRunner.h"
#include "tests/support/TestEnvironment.h"

#include <QDate>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace
{
using testenv::RunCli;

QString U(const char* text)
{
    return QString::fromUtf8(text);
}

// Each test gets its own new data folder holding this same small diary. The literal counts in the
// tests are worked out from these entries, so adding or changing one in SetUp means recounting
// them.
class CliStats : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = testenv::NewDir(QStringLiteral("cli-stats")) + QStringLiteral("/data");
        ASSERT_EQ(RunCli(dir, {U("init")}).exitCode, 0);
        // The 3rd of May, a holiday, in three years; notes and the next day around them.
        Put(U("2024-05-03"), U("憲法"), U("一行目\n二行目\n三行目\n四行目"));
        Put(U("2019-05-03"), U("令和"), U("x"));
        Put(U("2024-05-04"), U("翌日"), U("yy"));
        // A month note, not a day: days_written for 2024 stays at 3 with it present.
        Put(U("2024-05"), U("月"), U("note"));
        // The leap day and the 28 February of a common year below form the pair that --feb28
        // brings together.
        Put(U("2024-02-29"), U("閏"), U("z"));
        Put(U("2023-02-28"), U("平年"), U("w"));
        // The picture lies beside the data folder, not in it.
        const QString picture = dir + U("/../p.png");
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::blue);
        ASSERT_TRUE(image.save(picture, "PNG"));
        ASSERT_EQ(RunCli(dir, {U("attach"), U("2024-05-03"), picture}).exitCode, 0);
    }

    // The body goes in through standard input, which "--body-file -" selects. A failed ASSERT
    // leaves only this helper, but it counts as a fatal failure, so GoogleTest does not run the
    // test body after SetUp.
    void Put(const QString& date, const QString& title, const QString& body)
    {
        ASSERT_EQ(RunCli(dir, {U("put"), date, U("--title"), title, U("--body-file"), U("-")}, body.toUtf8())
                      .exitCode,
                  0);
    }

    // Text that does not parse as a JSON object becomes an empty object instead of being dropped,
    // so the number of objects still equals the number of printed lines and the value checks show
    // the failure.
    static QList<QJsonObject> Lines(const QString& out)
    {
        QList<QJsonObject> objects;
        for (const QString& line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            objects.append(QJsonDocument::fromJson(line.toUtf8()).object());
        return objects;
    }

    QString dir;
};

TEST_F(CliStats, OnThisDayPrintsTheLibraryListLineByLine)
{
    // The rules the command reads: beside it, or in the share folder the build tree mirrors.
    const QString cliFolder = QFileInfo(QStringLiteral(MARLUNE_CLI)).absolutePath();
    const QString beside = cliFolder + U("/holiday.xml");
    // The expected list needs the same holiday rules as the command, or the holiday names could
    // not be compared.
    CCheckHoliday holidays;
    ASSERT_TRUE(
        holidays.Load(QFileInfo::exists(beside) ? beside : cliFolder + U("/../share/marlune/holiday.xml")));
    // The year in active stays 0 here and is filled in by the loop. For 02-29 the plain case finds
    // only 2024-02-29, while --feb28 adds 2023-02-28 and makes 2. A day without entries, 12-25,
    // prints nothing and still exits with 0.
    struct Case {
        QStringList args;
        DiaryDate active;
        bool feb28;
        int lines;
    } cases[] = {
        {{U("05-03")}, {0, 5, 3}, false, 2},
        {{U("02-29")}, {0, 2, 29}, false, 1},
        {{U("02-29"), U("--feb28")}, {0, 2, 29}, true, 2},
        {{U("12-25")}, {0, 12, 25}, false, 0},
    };
    // The command is given only month and day, so the library call is given the current year to
    // count from. An entry of 2024 listed in 2026 has years_ago 2.
    const int year = QDate::currentDate().year();
    for (Case& c : cases) {
        const auto run = RunCli(dir, QStringList{U("onthisday")} + c.args);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QList<QJsonObject> lines = Lines(run.out);
        // Declared inside the loop, after the command has finished, so that this store is gone
        // before the next run needs the file.
        CDiaryStore store;
        store.SetPath(DataFilePath(dir));
        ASSERT_EQ(store.Open(true), CDiaryStore::Opened);
        c.active.year = year;
        COnThisDay::Options o;
        o.feb28InOtherYears = c.feb28;
        const auto items = COnThisDay::List(store, c.active, &holidays, o);
        // Both sizes are checked before the loop, which uses k for the printed lines and the
        // library items alike.
        ASSERT_EQ(lines.size(), c.lines) << run.out.toStdString();
        ASSERT_EQ(items.size(), size_t(c.lines));
        for (int k = 0; k < lines.size(); ++k) {
            const QJsonObject& l = lines[k];
            const OnThisDayItem& i = items[size_t(k)];
            EXPECT_EQ(l[U("date")].toString(), i.date.DashText());
            EXPECT_EQ(l[U("years_ago")].toInt(), i.yearsAgo);
            EXPECT_EQ(l[U("weekday")].toInt(), i.weekday);
            EXPECT_EQ(l[U("holiday")].toString(), i.holiday);
            // toString() gives an empty string for a JSON null as well, so the line above cannot
            // tell null from "". This one requires an explicit null on ordinary days; a missing
            // key reads as undefined and would fail.
            EXPECT_EQ(l[U("holiday")].isNull(), !i.isHoliday);
            EXPECT_EQ(l[U("title")].toString(), i.title);
            EXPECT_EQ(l[U("excerpt")].toString(), i.excerpt);
            EXPECT_EQ(l[U("attachments")].toVariant().toStringList(), i.attachments);
        }
    }
    // Written out once, so a change to the library shows here too.
    const QList<QJsonObject> may3 = Lines(RunCli(dir, {U("onthisday"), U("05-03")}).out);
    ASSERT_EQ(may3.size(), 2);
    EXPECT_EQ(may3[0][U("date")].toString(), U("2024-05-03"));
    EXPECT_EQ(may3[0][U("years_ago")].toInt(), year - 2024);
    EXPECT_EQ(may3[0][U("holiday")].toString(), U("憲法記念日"));
    // The body has four lines and the excerpt stops after the third.
    EXPECT_EQ(may3[0][U("excerpt")].toString(), U("一行目\n二行目\n三行目"));
    EXPECT_EQ(may3[0][U("attachments")].toArray().size(), 1);
    // The newest year comes first, so 2019 follows 2024.
    EXPECT_EQ(may3[1][U("date")].toString(), U("2019-05-03"));
}

TEST_F(CliStats, StatsPrintsTheLibraryFiguresAndChecksItsArguments)
{
    const auto run = RunCli(dir, {U("stats"), U("--year"), U("2024"), U("--days")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(run.out.toUtf8()).object();
    // Kept outside the block so that the figures outlive the store they were computed from.
    DiaryFigures f;
    {
        CDiaryStore store; // closed again before the next run: the file is opened exclusively
        store.SetPath(DataFilePath(dir));
        ASSERT_EQ(store.Open(true), CDiaryStore::Opened);
        f = CDiaryStatistics(store).Compute(2024, QDate::currentDate());
    }
    EXPECT_EQ(o[U("year")].toInt(), 2024);
    // 29 February, 3 May and 4 May; the entries of 2019 and 2023 fall outside the year.
    EXPECT_EQ(o[U("days_written")].toInt(), 3);
    EXPECT_EQ(o[U("days_written")].toInt(), f.daysWritten);
    EXPECT_EQ(o[U("days_in_period")].toInt(), f.daysInPeriod);
    EXPECT_DOUBLE_EQ(o[U("share")].toDouble(), f.share);
    EXPECT_EQ(o[U("longest_run")].toInt(), 2); // 3 and 4 May
    EXPECT_EQ(o[U("longest_run_end")].toString(), U("2024-05-04"));
    EXPECT_EQ(o[U("characters")].toInteger(), f.characters);
    EXPECT_EQ(o[U("pictures")].toInt(), 1);
    EXPECT_EQ(o[U("entries_with_pictures")].toInt(), 1);
    // May holds two of the three written days.
    EXPECT_EQ(o[U("most_written_month")].toInt(), 5);
    const QJsonArray days = o[U("days")].toArray();
    // Guards the indexing of f.days below, which has no bounds check of its own.
    ASSERT_EQ(days.size(), qsizetype(f.days.size()));
    for (qsizetype k = 0; k < days.size(); ++k) {
        EXPECT_EQ(days[k][U("date")].toString(), f.days[size_t(k)].date.DashText());
        EXPECT_EQ(days[k][U("chars")].toInteger(), f.days[size_t(k)].chars);
    }
    // The closing quote in the pattern matters: days_written and days_in_period are printed
    // without --days too, and only the exact key "days" must be absent.
    EXPECT_FALSE(RunCli(dir, {U("stats")}).out.contains(U("\"days\"")));
    EXPECT_TRUE(RunCli(dir, {U("stats")}).out.contains(U("\"year\":null")));

    // Each of these must end with exit code 2: a two-digit year, a surplus argument, a one-digit
    // month, a day that February never has, a sign in place of a digit, and month 13. "+2-01" has
    // the right length, so a check of length alone would let it through.
    for (const QStringList& bad :
         {QStringList{U("stats"), U("--year"), U("12")}, QStringList{U("stats"), U("extra")},
          QStringList{U("onthisday"), U("2-29")}, QStringList{U("onthisday"), U("02-30")},
          QStringList{U("onthisday"), U("+2-01")}, QStringList{U("onthisday"), U("13-01")}})
        EXPECT_EQ(RunCli(dir, bad).exitCode, 2) << bad.join(U(" ")).toStdString();
}
} // namespace
