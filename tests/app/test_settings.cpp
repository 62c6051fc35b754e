// The settings profile (defaults, conversions, order), the logical today and the screen scaling.
#include "app/Dpi.h"
#include "tests/app/AppTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Checks how stored profile values become CAppSettings and go back, and beside that the window
// placement, the logical day and the dpi scaling. MemoryBackend stands in for the profile: it
// holds values by key and logs the order of reads and writes, so tests can compare single fields
// as well as the whole sequence. This work area and 96 dpi are passed to LoadSettings wherever it
// is called, which makes the default window position predictable. Table-driven cases cover
// conversions and hours.
const WindowEdges kWorkArea{0, 0, 1920, 1080};

// Shortens the many key names below. In the other test files Str is the scope of the message
// numbers; here it is a function.
QString Str(const char* s)
{
    return QString::fromLatin1(s);
}

TEST(Settings, EmptyProfileGivesDefaultsAndCentredWindow)
{
    MemoryBackend empty;
    const CAppSettings s = LoadSettings(empty, kWorkArea, 96);
    // The default window of 1100 × 800 is centred: (1920 - 1100) / 2 = 410 and (1080 - 800) / 2 =
    // 140, and adding width and height gives 1510 and 940.
    EXPECT_EQ(WindowEdges({s.posLeft, s.posTop, s.posRight, s.posBottom}),
              WindowEdges({410, 140, 1510, 940}));
    EXPECT_EQ(s.winStat, QStringLiteral("NORMAL"));
    EXPECT_EQ(s.daybarWidth, 264);
    EXPECT_EQ(s.fontName, QStringLiteral("ＭＳ Ｐゴシック"));
    EXPECT_EQ(s.fontHeight, 110);
    EXPECT_EQ(s.todayRange, 3);
    EXPECT_EQ(s.tagFontBkColor, 0x80FFFF);
    EXPECT_EQ(s.titleBlinkInterval, 500);
    EXPECT_EQ(s.mainBackColor, 0xFFFFF5);
    EXPECT_EQ(s.nextDonationMsg, QStringLiteral("00000000"));
    EXPECT_EQ(s.findWinposX, -1);
}

// The edges fit a half size taken in whole numbers on both sides of the centre. At 120 dpi half of
// 1375 is 687, so 1280 - 687 = 593 and 1280 + 687 = 1967, one less than the full width. In the
// small area 512 - 550 falls below 0 and 512 + 550 lies beyond 1024, so both are clamped.
TEST(Settings, DefaultWindowStaysInsideSmallWorkArea)
{
    // 1100 × 800 does not fit: every edge is clamped to the work area.
    EXPECT_EQ(DefaultWindowEdges({0, 0, 1024, 700}, 96), WindowEdges({0, 0, 1024, 700}));
    // At 120 dpi the window is 1375 × 1000.
    EXPECT_EQ(DefaultWindowEdges({0, 0, 2560, 1440}, 120), WindowEdges({593, 220, 1967, 1220}));
}

// stored is the whole profile of a case, and field picks the one setting that is compared with
// expected.
struct StoredCase {
    const char* name;
    QMap<QString, QVariant> stored;
    std::function<int(const CAppSettings&)> field;
    int expected;
};

class StoredValues : public ::testing::TestWithParam<StoredCase>
{
};

TEST_P(StoredValues, ReadAsTheProfileMeansThem)
{
    MemoryBackend profile;
    // Only the case's own keys are present, so the other settings take their defaults and cannot
    // influence the result.
    profile.values = GetParam().stored;
    EXPECT_EQ(GetParam().field(LoadSettings(profile, kWorkArea, 96)), GetParam().expected);
}

// A height of -13 becomes 100, which fits 13 × 72 / 96 = 9.75 points rounded to 10 and kept in
// tenths; a positive height stays as it is. Version 2.1 takes the title colour from the index and
// ignores the stored 0x123456, while 2.2 uses the stored colour, so the border lies between them.
// The stored zeros of FIND/OVERDAY and ETC/AUTO_CLOSE have no effect: both settings come out as 1.
INSTANTIATE_TEST_SUITE_P(Conversions, StoredValues,
                         ::testing::Values(StoredCase{"OldFontHeight",
                                                      {{Str("FONT/HEIGHT"), -13}},
                                                      [](const CAppSettings& s) { return s.fontHeight; },
                                                      100},
                                           StoredCase{"FontHeightInTenths",
                                                      {{Str("FONT/HEIGHT"), 120}},
                                                      [](const CAppSettings& s) { return s.fontHeight; },
                                                      120},
                                           StoredCase{"OldTitleColourIndex",
                                                      {{Str("VERSION/MAJOR"), 2},
                                                       {Str("VERSION/MINOR"), 1},
                                                       {Str("ETC/DEFTITLECOLOR"), 1},
                                                       {Str("TITLECOL/TITLECOLOR32"), 0x123456}},
                                                      [](const CAppSettings& s) { return s.titleColor32; },
                                                      0x0000FF},
                                           StoredCase{"TitleColourOfNewerVersions",
                                                      {{Str("VERSION/MAJOR"), 2},
                                                       {Str("VERSION/MINOR"), 2},
                                                       {Str("ETC/DEFTITLECOLOR"), 1},
                                                       {Str("TITLECOL/TITLECOLOR32"), 0x123456}},
                                                      [](const CAppSettings& s) { return s.titleColor32; },
                                                      0x123456},
                                           StoredCase{"SearchAcrossDaysStartsOn",
                                                      {{Str("FIND/OVERDAY"), 0}},
                                                      [](const CAppSettings& s) { return s.findOverday; },
                                                      1},
                                           StoredCase{"AutoCloseStartsOn",
                                                      {{Str("ETC/AUTO_CLOSE"), 0}},
                                                      [](const CAppSettings& s) { return s.autoClose; },
                                                      1},
                                           StoredCase{"StoredWidthWins",
                                                      {{Str("DAYBAR/WIDTH"), 300}},
                                                      [](const CAppSettings& s) { return s.daybarWidth; },
                                                      300}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Settings, ReadAndWriteOrders)
{
    MemoryBackend profile;
    // Loading from an empty profile and saving to the same one fills both logs, reads first and
    // then writes.
    CAppSettings s = LoadSettings(profile, kWorkArea, 96);
    SaveSettings(s, profile);
    // The start values are never read, DEFTITLECOLOR is never written, and otherwise both walk the
    // same order.
    for (const char* key : {"FIND/TEXT", "FIND/TEXT2", "FIND/OVERDAY", "ETC/SEP_BEFORE_LINE",
                            "ETC/SEP_AFTER_LINE", "FLOAT/FLOATING", "ETC/VIEWMODE", "ETC/AUTO_CLOSE"}) {
        EXPECT_FALSE(profile.reads.contains(Str(key))) << key;
        EXPECT_TRUE(profile.writes.contains(Str(key))) << key;
    }
    EXPECT_TRUE(profile.reads.contains(Str("ETC/DEFTITLECOLOR"))); // an empty profile is version 0.0
    EXPECT_FALSE(profile.writes.contains(Str("ETC/DEFTITLECOLOR")));
    // A setting added to or dropped from the saving changes this count, and one added at the end
    // changes the last key below as well.
    EXPECT_EQ(profile.writes.size(), 125);
    EXPECT_EQ(profile.writes.first(), Str("VERSION/MAJOR"));
    EXPECT_EQ(profile.writes.last(), Str("ONTHISDAY/FEB28"));
    // Many of these neighbours sit where a key is written without being read, the places where the
    // two orders could drift apart. Names are compared letter by letter, so they must be spelled
    // just as the profile has them.
    const std::pair<const char*, const char*> adjacent[] = {
        {"WINDOW_POS/WINSTAT", "DAYBAR/WIDTH"},
        {"FIND/TEXT2", "FIND/DIR"},
        {"FIND/IDENT_HIRAGANA", "FIND/OVERDAY"},
        {"DAYBAR/CALENDER_DISP", "ETC/SEP_BEFORE_LINE"},
        {"FLOAT/POS_TOP", "FLOAT/FLOATING"},
        {"FLOAT/FLOATING", "ETC/VIEWMODE"},
        {"ETC/WEATHER_ENABLE", "ETC/AUTO_CLOSE"},
        {"STYLE/COLOR", "ETC/NEXT_DONATION_MSG"},
        {"TAGBLINK/FROM_DAY", "TAGBLINK/TO__ENABLE"},
        {"ETC/RECELTLY_DIARY8", "STYLE/COLOR"},
        {"ETC/PIC_ALWAYS_MAXDISP", "ONTHISDAY/OPEN_AT_START"},
    };
    // indexOf gives -1 for an absent key. The left side is never below 0, so a missing second key
    // cannot match by accident.
    for (const auto& [first, second] : adjacent)
        EXPECT_EQ(profile.writes.indexOf(Str(first)) + 1, profile.writes.indexOf(Str(second))) << first;
    const qsizetype readWinstat = profile.reads.indexOf(Str("WINDOW_POS/WINSTAT"));
    EXPECT_EQ(profile.reads.at(readWinstat + 1), Str("DAYBAR/WIDTH"));
    // The colour index is read straight after the colour that it replaces in old profiles.
    EXPECT_EQ(profile.reads.indexOf(Str("TITLECOL/TITLECOLOR32")) + 1,
              profile.reads.indexOf(Str("ETC/DEFTITLECOLOR")));
}

struct TodayCase {
    const char* name;
    QTime time;
    int range;
    QDate expected;
};

class LogicalTodayTest : public ::testing::TestWithParam<TodayCase>
{
};

TEST_P(LogicalTodayTest, PreviousDayUntilTheRangeHour)
{
    // On 1 March of a leap year the day before is 29 February, so the step back crosses the end of
    // a month as well.
    const QDateTime now(QDate(2024, 3, 1), GetParam().time);
    EXPECT_EQ(LogicalToday(now, GetParam().range), GetParam().expected);
}

// With range 3 the old day lasts through 2:59:59, and 3:00 sharp already belongs to the new one.
// Range 0 switches the shift off: midnight itself counts as the new day.
INSTANTIATE_TEST_SUITE_P(Hours, LogicalTodayTest,
                         ::testing::Values(TodayCase{"At0259", QTime(2, 59, 59), 3, QDate(2024, 2, 29)},
                                           TodayCase{"At0300", QTime(3, 0), 3, QDate(2024, 3, 1)},
                                           TodayCase{"MidnightRangeZero", QTime(0, 0), 0, QDate(2024, 3, 1)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LogicalToday, AppUsesItsClockAndTodayRange)
{
    AppRun run;
    // 4:30 lies after the default hour 3 but before 5, so the expected 31 December proves that the
    // stored range was used.
    run.profile.Set(QStringLiteral("ETC/TODAYRANGE"), 5);
    run.clock.now = QDateTime(QDate(2024, 1, 1), QTime(4, 30));
    run.UseFolder(QString()); // not started: only the settings are loaded below
    CMarluneApp::Options options;
    options.instanceName = QString();
    options.prompts = &run.prompts;
    options.clock = &run.clock;
    options.settings = &run.profile;
    // The options hold pointers into run, which is declared first and therefore outlives app.
    CMarluneApp app(options);
    app.Settings() = LoadSettings(run.profile, kWorkArea, 96);
    EXPECT_EQ(app.GetLogicalToday(), QDate(2023, 12, 31));
}

// The factor is dpi / 96: at 120 it is 1.25, so 1100 becomes 1375 and 65 becomes 81.25, cut to 81.
// At 144 it is 1.5, and 264 becomes 396.
TEST(Dpi, ScalesWithTwoDecimalsThenTruncates)
{
    const std::tuple<int, int, int> cases[] = {
        {96, 1100, 1100}, {120, 1100, 1375}, {144, 264, 396}, {120, 65, 81}};
    for (const auto& [dpi, length, expected] : cases)
        EXPECT_EQ(ScaleByDpi(length, dpi), expected) << dpi << " " << length;
}
} // namespace
