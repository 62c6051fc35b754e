// The folding tables against the rules: width, kana, case, composed sound marks, iteration marks.
#include "search/FoldText.h"

#include <gtest/gtest.h>

namespace
{
struct FoldCase {
    const char* name;
    const char16_t* text;
    bool caseOn, widthOn, kanaOn;
    const char16_t* folded;
};

class Folding : public ::testing::TestWithParam<FoldCase>
{
};

TEST_P(Folding, FollowsTheOptions)
{
    const FoldCase& c = GetParam();
    const FoldOptions o{c.caseOn, c.widthOn, c.kanaOn};
    EXPECT_EQ(FoldText(QString::fromUtf16(c.text), o), QString::fromUtf16(c.folded)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Folding,
    ::testing::Values(FoldCase{"ascii", u"abc ABC!~", false, false, false, u"ＡＢＣ\u3000ＡＢＣ！～"},
                      FoldCase{"full-width lower", u"ａｂｃ", false, false, false, u"ＡＢＣ"},
                      FoldCase{"case kept", u"abc", true, false, false, u"ａｂｃ"},
                      FoldCase{"width kept", u"abcａ", false, true, false, u"ABCＡ"},
                      FoldCase{"greek case", u"αβ", false, true, true, u"ΑΒ"},
                      FoldCase{"hiragana", u"ひらがな", false, false, false, u"ヒラガナ"},
                      FoldCase{"half-width composed", u"ﾋﾗｶﾞﾅ", false, false, false, u"ヒラガナ"},
                      FoldCase{"semi-voiced", u"ﾊﾟﾋﾟﾌﾟﾍﾟﾎﾟ", false, false, false, u"パピプペポ"},
                      FoldCase{"vu wa wo", u"ｳﾞﾜﾞｦﾞ", false, false, false, u"ヴヷヺ"},
                      FoldCase{"mark without pair", u"ｱﾞﾏﾟﾞ", false, false, false, u"ア゛マ゜゛"},
                      FoldCase{"full-width base keeps mark", u"カﾞ", false, false, false, u"カ゛"},
                      FoldCase{"iteration marks", u"ゝゞ", false, false, false, u"ヽヾ"},
                      FoldCase{"kana kept", u"ひﾋ", false, false, true, u"ひヒ"},
                      FoldCase{"width kept kana folded", u"ひﾋﾞ", false, true, false, u"ヒﾋﾞ"},
                      FoldCase{"half-width punctuation", u"｡｢｣､･ｰ", false, false, false, u"。「」、・ー"},
                      FoldCase{"all distinctions on", u"aｶﾞひ", true, true, true, u"aｶﾞひ"},
                      FoldCase{"kanji unchanged", u"日記", false, false, false, u"日記"}),
    [](const auto& info) { return std::to_string(info.index); });

// Every half-width kana from U+FF61 to U+FF9F alone and every voiced and semi-voiced pair: the
// result is one full-width unit, and the composed ones are exactly the letters with the mark.
TEST(Folding, EveryHalfWidthKanaAndEverySoundMarkPair)
{
    const FoldOptions o;
    const char16_t full[] =
        u"。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノ"
        u"ハヒフヘホマミムメモヤユヨラリルレロワン゛゜";
    for (char16_t c = 0xFF61; c <= 0xFF9F; ++c)
        EXPECT_EQ(FoldText(QString(QChar(c)), o), QString(QChar(full[c - 0xFF61]))) << int(c);

    const char16_t voicedBase[] = u"ｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾊﾋﾌﾍﾎｳﾜｦ";
    const char16_t voiced[] = u"ガギグゲゴザジズゼゾダヂヅデドバビブベボヴヷヺ";
    for (size_t i = 0; voicedBase[i]; ++i)
        EXPECT_EQ(FoldText(QString(QChar(voicedBase[i])) + QChar(0xFF9E), o), QString(QChar(voiced[i]))) << i;
    const char16_t semiBase[] = u"ﾊﾋﾌﾍﾎ";
    const char16_t semi[] = u"パピプペポ";
    for (size_t i = 0; semiBase[i]; ++i)
        EXPECT_EQ(FoldText(QString(QChar(semiBase[i])) + QChar(0xFF9F), o), QString(QChar(semi[i]))) << i;
    // Every other half-width kana keeps the mark as a letter of its own.
    int composed = 0;
    for (char16_t c = 0xFF66; c <= 0xFF9D; ++c)
        for (char16_t mark : {char16_t(0xFF9E), char16_t(0xFF9F)})
            composed += FoldText(QString(QChar(c)) + QChar(mark), o).size() == 1;
    EXPECT_EQ(composed, 23 + 5);
}

TEST(Folding, SourceIndexLeadsBackOverComposedMarks)
{
    std::vector<int> source;
    const QString folded = FoldText(QString::fromUtf16(u"ｶﾞｷﾞx"), FoldOptions{}, &source);
    EXPECT_EQ(folded, QString::fromUtf16(u"ガギＸ"));
    EXPECT_EQ(source, (std::vector<int>{0, 2, 4}));
}
} // namespace

// The walks fold with a faster loop than the one that also leads back to the source; both must give
// the same text, above all around half-width kana and their marks.
TEST(Folding, FastLoopAgreesWithTheOneLeadingBack)
{
    const char16_t pool[] = {u'a',   u'Z',   u' ',   u'~',   u'あ',  u'ゝ',  u'カ',  u'字',  0xFF66, 0xFF73,
                             0xFF76, 0xFF8A, 0xFF9D, 0xFF9E, 0xFF9F, 0xFF61, 0xFF41, 0x00E9, 0xD83D, 0xDE00};
    uint32_t seed = 12345;
    for (int round = 0; round < 2000; ++round) {
        QString text;
        const int length = int(seed % 12);
        for (int i = 0; i < length; ++i) {
            seed = seed * 1103515245u + 12345u;
            text += QChar(pool[(seed >> 16) % std::size(pool)]);
        }
        seed = seed * 1103515245u + 12345u;
        const FoldOptions o{(seed & 1) != 0, (seed & 2) != 0, (seed & 4) != 0};
        std::vector<int> source;
        QString fast;
        FoldTextInto(text, o, &fast);
        EXPECT_EQ(fast, FoldText(text, o, &source)) << qPrintable(text);
        EXPECT_EQ(FoldText(text, o), fast);
    }
}
