// Reading RTF as Rich Edit writes it on a Japanese Windows, and surviving RTF that is broken.
#include "rtf/RtfReader.h"
#include "tests/rtf/RtfTestSupport.h"

#include <QFont>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace
{

// A body as Rich Edit streams it out: Japanese default face in code page 932 bytes, a Latin face, a
// colour table, a generator group and language words the reader must pass over.
const char kHead[] =
    R"({\rtf1\ansi\ansicpg932\deff0\deflang1033\deflangfe1041{\fonttbl{\f0\fnil\fcharset128 \'82\'6c\'82\'72 \'82\'6f\'83\'53\'83\'56\'83\'62\'83\'4e;}{\f1\fswiss\fcharset0 Arial;}})"
    "\r\n"
    R"({\colortbl ;\red255\green0\blue0;\red0\green0\blue255;})"
    "\r\n"
    R"({\*\generator Msftedit 5.41.21.2510;}\viewkind4\uc1\pard\lang1041\f0\fs22 )";

struct Sample {
    const char* name;
    const char* body;         // follows kHead unless it is a whole document
    const char16_t* expected; // rtftest::describe(); "@" stands for the head's face ＭＳ Ｐゴシック
    // Set when the body brings its own header and closing brace, for cases that need another font
    // table or code page than kHead gives.
    bool whole = false;
};

void PrintTo(const Sample& s, std::ostream* os)
{
    *os << s.name;
}

// Without a parent the caller owns the result; the tests here put it in a unique_ptr. The face
// "Default" at 10 points differs from kHead's face at 11, so an expected string shows whether a
// value came from the RTF or from the document: after \plain the size is 10 again.
QTextDocument* newDocument(QObject* parent = nullptr)
{
    auto* document = new QTextDocument(parent);
    document->setDefaultFont(QFont(QStringLiteral("Default"), 10));
    return document;
}

const Sample kSamples[] = {
    {"ShiftJisText", R"(\'82\'a0\'82\'a2\'82\'a4abc\par)", u"[@,11]あいうabc"},
    {"Effects", R"(a\b b\i c\b0\i0\ul d\ulnone\strike e\strike0 f\ul g\ul0 h\uldb i\par)",
     u"[@,11]a[@,11,b]b[@,11,bi]c[@,11,u]d[@,11,s]e[@,11]f[@,11,u]g[@,11]h[@,11,u]i"},
    {"ColoursAndSizes", R"(\cf1\fs40 big\cf2\fs21 small\cf0\fs144 auto\highlight1 mark\par)",
     u"[@,20,#ff0000]big[@,10.5,#0000ff]small[@,72]auto[@,72,bg#ff0000]mark"},
    {"MicrosoftCodePage932Rows", R"(\'87\'40\'81\'60\'81\'5f\'b1\'de\par)", u"[@,11]①～＼ｱﾞ"},
    {"LeadByteWithLiteralTrailByte", R"(\'83A\'95\\\par)", u"[@,11]ア表"},
    {"ParagraphsTabsAndLineBreaks", R"(a\par\par b\tab c\line d\par)", u"[@,11]a¶[@,11]¶[@,11]b\tc\u2028d"},
    {"EmptyLineKeepsItsMarkFormat", R"(a\par\fs40\par b\par)", u"[@,11]a¶[@,20]¶[@,20]b"},
    {"TrailingEmptyLine", R"(abc\par\par)", u"[@,11]abc¶[@,11]"},
    {"UnicodeWithOneFallback", R"(\u12354?\u-10179?\u-8704?x\par)", u"[@,11]あ😀x"},
    {"UnicodeWithoutFallback", R"(\uc0\u12354\u12356 x\par)", u"[@,11]あいx"},
    {"UnicodeFallbackOfCodePageBytes", R"(\uc2\u12354\'82\'a0z\par)", u"[@,11]あz"},
    {"FallbackCountEndsWithItsGroup", R"({\uc2\u12354\'82\'a0}\u12356?z\par)", u"[@,11]あいz"},
    {"NestedGroupsRestoreFormat", R"(a{\b b{\i c}d}e\par)", u"[@,11]a[@,11,b]b[@,11,bi]c[@,11,b]d[@,11]e"},
    {"SkippedDestinations",
     R"({\*\generator X;}{\info{\title T}}{\stylesheet{\s0 Normal;}}{\pict\wmetafile8 0a0b}{\*\unknown zzz}{\object{\*\objdata 01}{\result R}}{\pict\bin4 }}}}}ok\par)",
     // the picture and object groups are kept whole, \bin bytes and all, as one object each
     u"[Default,10]\uFFFC[Default,10]\uFFFC[Default,10]\uFFFC[@,11]ok"},
    {"EscapedSymbols", R"(\{\}\\\~\_\-x\par)", u"[@,11]{}\\\u00a0\u2011\u00adx"},
    {"FontCharsetChoosesCodePage", R"(\f1 caf\'e9 \f0\'82\'a0\par)", u"[Arial,11]café [@,11]あ"},
    {"PlainResetsCharacterFormat", R"(\b\i\cf1\fs40 x\plain y\par)", u"[@,20,bi,#ff0000]x[@,10]y"},
    {"Alignment", R"(\qc centre\par\pard left\par\qr right\par\qj just\par)",
     u"<c>[@,11]centre¶[@,11]left¶<r>[@,11]right¶<j>[@,11]just"},
    {"RawLineBreaksIgnored", "ab\r\ncd\n\\par", u"[@,11]abcd"},
    {"SuperAndSubscript", R"(x\super 2\nosupersub y\sub i\sub0 z\par)",
     u"[@,11]x[@,11,sup]2[@,11]y[@,11,sub]i[@,11]z"},
    {"FieldResultKept", R"({\field{\*\fldinst HYPERLINK "http://x"}{\fldrslt link}}\par)", u"[@,11]link"},
    {"HiddenTextDropped", R"(a{\v hidden}b\par)", u"[@,11]ab"},
    {"FlatFontTable",
     R"({\rtf1\ansi{\fonttbl\f0\fnil\fcharset128 \'82\'6c\'82\'72 \'96\'be\'92\'a9;\f1\froman Times New Roman;}\f0\fs24 \'93\'fa\'8b\'4c\f1 Diary})",
     u"[ＭＳ 明朝,12]日記[Times New Roman,12]Diary", true},
    {"FontEntryWithPanoseAndAlternative",
     R"({\rtf1\ansi\ansicpg932\deff0{\fonttbl{\f0\fnil\fcharset128{\*\panose 020b0609070205080204}\'82\'6c\'82\'72 \'83\'53\'83\'56\'83\'62\'83\'4e{\*\falt MS Gothic};}}\fs22 x})",
     u"[ＭＳ ゴシック,11]x", true},
    {"LastParagraphWithoutPar",
     R"({\rtf1\ansi{\fonttbl{\f0\fnil\fcharset128 \'82\'6c\'82\'72;}}\f0\fs22 a\par\qc b})",
     u"[ＭＳ,11]a¶<c>[ＭＳ,11]b", true},
    {"AnsiCodePageWithoutFontTable", R"({\rtf1\ansi\ansicpg932 \'82\'a0})", u"[Default,10]あ", true},
};

class RtfReadSample : public ::testing::TestWithParam<Sample>
{
};

TEST_P(RtfReadSample, GivesTextAndFormats)
{
    const Sample& s = GetParam();
    // kHead leaves its outer group open, so the closing brace is added here unless the sample is a
    // whole document.
    const QByteArray rtf = s.whole ? QByteArray(s.body) : QByteArray(kHead) + s.body + "\r\n}\r\n";
    std::unique_ptr<QTextDocument> document(newDocument());
    ASSERT_TRUE(rtf::readRtf(rtf, document.get()));
    QString expected = QString::fromUtf16(s.expected);
    // Each @ is replaced, so a sample whose own text holds that character could not be expressed
    // this way.
    expected.replace(QLatin1Char('@'), QStringLiteral("ＭＳ Ｐゴシック"));
    EXPECT_EQ(rtftest::describe(*document).toStdString(), expected.toStdString());
}

INSTANTIATE_TEST_SUITE_P(RichEdit, RtfReadSample, ::testing::ValuesIn(kSamples),
                         [](const auto& info) { return std::string(info.param.name); });

// Reading an entry must not make it undoable back to the previous entry's text.
TEST(RtfRead, LeavesNoUndoHistory)
{
    // The document starts with other text, so the read has something to replace; if it were
    // recorded as an ordinary edit, undo would be available afterwards.
    std::unique_ptr<QTextDocument> document(newDocument());
    document->setPlainText(QStringLiteral("previous"));
    rtf::readRtf(QByteArray(kHead) + "new}", document.get());
    EXPECT_FALSE(document->isUndoAvailable());
    EXPECT_EQ(document->toPlainText(), QStringLiteral("new"));
}

struct Broken {
    const char* name;
    // A QByteArray and not a C string, because one case holds a NUL byte in the middle and would
    // otherwise end there.
    QByteArray rtf;
    // Compared with toPlainText(), so formats play no part in these cases.
    const char16_t* text;
    // The expected return value of readRtf(). When it is false the text is still checked: input
    // that is not RTF is loaded as code page 932 text.
    bool isRtf = true;
};

void PrintTo(const Broken& b, std::ostream* os)
{
    *os << b.name;
}

QByteArray repeated(const char* piece, int count)
{
    return QByteArray(piece).repeated(count);
}

const Broken kBroken[] = {
    {"Truncated", "{\\rtf1 abc", u"abc"},
    {"TruncatedInFontTable", "{\\rtf1{\\fonttbl{\\f0\\fcharset128 abc", u""},
    {"TruncatedEscape", "{\\rtf1 ab\\'4", u"ab"},
    {"TruncatedBackslash", "{\\rtf1 ab\\", u"ab"},
    {"TextAfterOuterGroupIgnored", "{\\rtf1 abc}}}def{x}", u"abc"},
    {"UnclosedGroups", "{\\rtf1 {{{{abc", u"abc"},
    {"InvalidHexDigits", "{\\rtf1 \\'zzok}", u"zzok"},
    {"HugeNumbers",
     "{\\rtf1 \\fs99999999999999999999 x\\u99999999999 y\\cf-5 z\\uc2147483648 \\f99999999999 w}",
     u"x\ufffdzw"},
    {"HugeBinaryLength", "{\\rtf1 a\\bin999999999999 bcd}", u"a"},
    {"DeepNesting", "{\\rtf1 " + repeated("{", 100000) + "x" + repeated("}", 100000) + "y}", u"xy"},
    {"OverlongControlWord", "{\\rtf1 \\" + repeated("a", 100000) + " x}", u"x"},
    {"HugeColourAndFontTables",
     "{\\rtf1{\\colortbl" + repeated(";\\red1", 50000) + "}{\\fonttbl" + repeated("{\\f1 A;}", 50000) +
         "}ok}",
     u"ok"},
    {"ControlCharactersDropped", "{\\rtf1\\ansicpg932 a\\'7f\\'1c\\'1a\x01\\u1?bc}", u"abc"},
    {"NulBytes", QByteArray("{\\rtf1 a\0b}", 11), u"ab"},
    {"NotRtfIsPlainShiftJisText", "\x82\xa0line\r\nnext", u"あline\nnext", false},
    {"Empty", "", u"", false},
};

class RtfReadBroken : public ::testing::TestWithParam<Broken>
{
};

TEST_P(RtfReadBroken, KeepsTheTextItCanGet)
{
    const Broken& b = GetParam();
    std::unique_ptr<QTextDocument> document(newDocument());
    // An EXPECT, so the text is still compared when the return value is wrong.
    EXPECT_EQ(rtf::readRtf(b.rtf, document.get()), b.isRtf);
    EXPECT_EQ(document->toPlainText().toStdString(), QString::fromUtf16(b.text).toStdString());
}

INSTANTIATE_TEST_SUITE_P(Malformed, RtfReadBroken, ::testing::ValuesIn(kBroken),
                         [](const auto& info) { return std::string(info.param.name); });

// Every prefix of every sample is a truncated file; each must read without a crash and without
// inventing text beyond what the whole file holds.
TEST(RtfRead, EveryTruncationOfEverySampleReads)
{
    // Each cut is read into a new document, so nothing left from a longer or shorter prefix can
    // hide a difference.
    for (const Sample& s : kSamples) {
        const QByteArray rtf = s.whole ? QByteArray(s.body) : QByteArray(kHead) + s.body + "}";
        std::unique_ptr<QTextDocument> full(newDocument());
        rtf::readRtf(rtf, full.get());
        // Starts at 5 bytes, where the {\rtf signature is complete, and stops one byte short of
        // the full input.
        for (qsizetype length = qstrlen("{\\rtf"); length < rtf.size(); ++length) {
            std::unique_ptr<QTextDocument> document(newDocument());
            rtf::readRtf(rtf.left(length), document.get());
            // Both counts include the final paragraph mark that even an empty document has, so a
            // cut may hold at most one character more than the full text. The return value is not
            // checked, and the first cut over the limit ends the test.
            ASSERT_LE(document->characterCount(), full->characterCount() + 1)
                << s.name << " cut at " << length;
        }
    }
}

} // namespace
