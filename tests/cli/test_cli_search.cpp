// marlune-cli search: the hit list as JSON lines, its options and its exit codes.
#include "tests/support/CliRunner.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
using testenv::RunCli;

QString U(const char* text)
{
    return QString::fromUtf8(text);
}

// Hits are expected in date order, title before body within an entry. The queries are told apart
// by how the kana are written: hiragana in the 2024 note, full-width katakana in the title and
// half-width katakana in the body of 2024-05-02.
TEST(CliSearch, ListsHitsInTheHitListOrder)
{
    const QString dir = testenv::NewDir(QStringLiteral("cli-search")) + QStringLiteral("/data");
    ASSERT_EQ(RunCli(dir, {U("init")}).exitCode, 0);
    ASSERT_EQ(RunCli(dir, {U("put"), U("2024-05-02"), U("--title"), U("ヒラガナ"), U("--body-file"), U("-")},
                     U("ﾋﾗｶﾞﾅの日と海").toUtf8())
                  .exitCode,
              0);
    ASSERT_EQ(
        RunCli(dir, {U("put"), U("2024"), U("--body-file"), U("-")}, U("年のひらがな").toUtf8()).exitCode, 0);
    ASSERT_EQ(
        RunCli(dir, {U("put"), U("2023-01-01"), U("--body-file"), U("-")}, U("山と海").toUtf8()).exitCode, 0);

    struct Case {
        QStringList args;
        int exitCode;
        QStringList lines; // each the start of one output line, in order
    };
    // Exit code 0 means hits, 1 none and 2 unusable arguments, such as --and mixed with --or or a
    // range that ends before it starts. Conditions apply to each title or body by itself: ひらがな
    // without 海 drops the body of 2024-05-02 but keeps its title. A bare year as --to covers that
    // whole year, so 2023 still takes in 2023-01-01.
    const std::vector<Case> cases = {
        {{U("ひらがな")},
         0,
         {U(R"({"date":"2024","excerpt":"年のひらがな","kind":"body","number":0})"),
          U(R"({"date":"2024-05-02","excerpt":"ヒラガナ","kind":"title","number":0})"),
          U(R"({"date":"2024-05-02","excerpt":"ﾋﾗｶﾞﾅの日と海","kind":"body","number":0})")}},
        {{U("ひらがな"), U("--kana")}, 0, {U(R"({"date":"2024","excerpt":"年のひらがな")")}},
        {{U("ひらがな"), U("--and"), U("海"), U("--not")},
         0,
         {U(R"({"date":"2024",)"), U(R"({"date":"2024-05-02","excerpt":"ヒラガナ")")}},
        {{U("山"), U("--or"), U("日と")},
         0,
         {U(R"({"date":"2023-01-01")"), U(R"({"date":"2024-05-02","excerpt":"ﾋﾗｶﾞﾅ)")}},
        {{U("海"), U("--from"), U("2024")}, 0, {U(R"({"date":"2024-05-02")")}},
        {{U("海"), U("--to"), U("2023")}, 0, {U(R"({"date":"2023-01-01")")}},
        {{U("川")}, 1, {}},
        {{U("海"), U("--and"), U("a"), U("--or"), U("b")}, 2, {}},
        {{U("海"), U("--from"), U("2024"), U("--to"), U("2023")}, 2, {}},
    };
    for (const Case& c : cases) {
        const auto run = RunCli(dir, QStringList{U("search")} + c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args.join(U(" ")).toStdString() << run.err.toStdString();
        // Skipping empty parts drops the piece after a final newline and turns empty output into
        // zero lines, as the cases without hits expect.
        const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The loop below indexes both lists with the same i, so a differing count has to end the
        // test here.
        ASSERT_EQ(lines.size(), c.lines.size()) << c.args.join(U(" ")).toStdString() << run.out.toStdString();
        for (int i = 0; i < lines.size(); ++i)
            EXPECT_TRUE(lines[i].startsWith(c.lines[i])) << lines[i].toStdString();
    }
}
} // namespace
