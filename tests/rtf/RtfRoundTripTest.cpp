// Writing documents as Rich Edit-style RTF, and reading our own RTF back without loss.
#include "rtf/RtfReader.h"
#include "rtf/RtfWriter.h"
#include "tests/rtf/RtfTestSupport.h"

#include <QColor>
#include <QFont>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <memory>

namespace
{

// The editor's default character format: the FONT settings' face and size.
std::unique_ptr<QTextDocument> editorDocument()
{
    auto document = std::make_unique<QTextDocument>();
    document->setDefaultFont(QFont(QStringLiteral("ＭＳ Ｐゴシック"), 11));
    return document;
}

// Read back into a document with another default font, so that nothing survives by accident.
std::unique_ptr<QTextDocument> readBack(const QByteArray& rtf)
{
    auto document = std::make_unique<QTextDocument>();
    document->setDefaultFont(QFont(QStringLiteral("Other"), 7));
    EXPECT_TRUE(rtf::readRtf(rtf, document.get()));
    return document;
}

// Characters from every path of the writer: code page 932 bytes (kanji, ①, ～, half-width kana),
// characters Shift-JIS lacks (Korean, é, ¥, which must not become a backslash), surrogate pairs
// inside and outside code page 932's reach, tabs, RTF's own special characters and control symbols
// followed by letters.
const QString kMixedText = QStringLiteral("日本語①～ｱ한é¥😀𠮷\t\u00a0A{x}\\y\u00ad\u2028z");

struct FormatCase {
    const char* name;
    void (*apply)(QTextCharFormat&);
};

void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << c.name;
}

const FormatCase kFormats[] = {
    {"JapaneseFace", [](QTextCharFormat& f) { f.setFontFamilies({QStringLiteral("ＭＳ 明朝")}); }},
    {"LatinFace", [](QTextCharFormat& f) { f.setFontFamilies({QStringLiteral("Arial")}); }},
    {"JapaneseFaceWithLatinName",
     [](QTextCharFormat& f) { f.setFontFamilies({QStringLiteral("MS Gothic")}); }},
    {"Size8", [](QTextCharFormat& f) { f.setFontPointSize(8); }},
    {"Size10Half", [](QTextCharFormat& f) { f.setFontPointSize(10.5); }},
    {"Size72", [](QTextCharFormat& f) { f.setFontPointSize(72); }},
    {"Bold", [](QTextCharFormat& f) { f.setFontWeight(QFont::Bold); }},
    {"Italic", [](QTextCharFormat& f) { f.setFontItalic(true); }},
    {"Underline", [](QTextCharFormat& f) { f.setFontUnderline(true); }},
    {"StrikeOut", [](QTextCharFormat& f) { f.setFontStrikeOut(true); }},
    {"ColourRed", [](QTextCharFormat& f) { f.setForeground(QColor(255, 0, 0)); }},
    {"ColourBlackExplicit", [](QTextCharFormat& f) { f.setForeground(QColor(0, 0, 0)); }},
    {"ColourOther", [](QTextCharFormat& f) { f.setForeground(QColor(12, 34, 56)); }},
    {"Highlight", [](QTextCharFormat& f) { f.setBackground(QColor(255, 255, 0)); }},
    {"Superscript", [](QTextCharFormat& f) { f.setVerticalAlignment(QTextCharFormat::AlignSuperScript); }},
    {"Everything",
     [](QTextCharFormat& f) {
         f.setFontFamilies({QStringLiteral("メイリオ")});
         f.setFontPointSize(14);
         f.setFontWeight(QFont::Bold);
         f.setFontItalic(true);
         f.setFontUnderline(true);
         f.setFontStrikeOut(true);
         f.setForeground(QColor(0, 0, 255));
     }},
    {"EverythingLatin",
     [](QTextCharFormat& f) {
         f.setFontFamilies({QStringLiteral("Times New Roman")});
         f.setFontPointSize(9);
         f.setFontWeight(QFont::Bold);
         f.setFontUnderline(true);
         f.setForeground(QColor(255, 128, 255));
     }},
};

class RtfRoundTrip : public ::testing::TestWithParam<FormatCase>
{
};

// The format sits between unformatted text, on an empty line and on a whole paragraph, so both its
// start and its end and the paragraph marks are written and read.
TEST_P(RtfRoundTrip, KeepsTextAndFormat)
{
    QTextCharFormat format;
    GetParam().apply(format);

    auto document = editorDocument();
    QTextCursor cursor(document.get());
    cursor.insertText(QStringLiteral("前"), QTextCharFormat());
    cursor.insertText(kMixedText, format);
    cursor.insertText(QStringLiteral("後"), QTextCharFormat());
    cursor.insertBlock(QTextBlockFormat(), format);
    cursor.insertBlock(QTextBlockFormat(), format);
    cursor.insertText(QStringLiteral("末尾") + kMixedText, format);
    cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());

    const auto copy = readBack(rtf::writeRtf(document.get()));
    EXPECT_EQ(rtftest::describe(*copy).toStdString(), rtftest::describe(*document).toStdString());
}

INSTANTIATE_TEST_SUITE_P(FormatBar, RtfRoundTrip, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RtfRoundTripDocument, KeepsAlignmentAndEmptyDocument)
{
    auto document = editorDocument();
    QTextCursor cursor(document.get());
    for (const Qt::Alignment alignment :
         {Qt::AlignHCenter, Qt::AlignLeft, Qt::AlignRight, Qt::AlignJustify}) {
        QTextBlockFormat block;
        block.setAlignment(alignment);
        cursor.setBlockFormat(block);
        cursor.insertText(QStringLiteral("段落"));
        cursor.insertBlock();
    }
    EXPECT_EQ(rtftest::describe(*readBack(rtf::writeRtf(document.get()))).toStdString(),
              rtftest::describe(*document).toStdString());

    auto empty = editorDocument();
    EXPECT_EQ(rtftest::describe(*readBack(rtf::writeRtf(empty.get()))).toStdString(),
              rtftest::describe(*empty).toStdString());
}

// Our clipboard format: a selection written and pasted into another paragraph, in one undo step,
// leaving the paragraph it lands in as it was unless the selection carried a paragraph break.
struct PasteCase {
    const char* name;
    int from;
    int to;
    const char16_t* result;     // plain text after pasting into "X|Y" (centred)
    const char16_t* alignments; // per paragraph of the result: "c" centred, "l" left
    int boldAt;                 // position of a pasted bold character, or -1
};

void PrintTo(const PasteCase& c, std::ostream* os)
{
    *os << c.name;
}

// The source is "ab太字" ¶ "cd" ¶ "ef" with 太字 bold; positions count the paragraph breaks.
const PasteCase kPastes[] = {
    {"InsideParagraph", 1, 4, u"Xb太字Y", u"c", 2},
    {"ToParagraphEnd", 2, 5, u"X太字\nY", u"lc", 1},
    {"AcrossParagraphs", 3, 9, u"X字\ncd\neY", u"llc", 1},
    {"EmptySelection", 2, 2, u"XY", u"c", -1},
};

class RtfPaste : public ::testing::TestWithParam<PasteCase>
{
};

TEST_P(RtfPaste, InsertsTheSelectionAsOneStep)
{
    const PasteCase& p = GetParam();
    auto source = editorDocument();
    QTextCursor s(source.get());
    s.insertText(QStringLiteral("ab"));
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    s.insertText(QStringLiteral("太字"), bold);
    s.insertBlock(QTextBlockFormat(), QTextCharFormat());
    s.insertText(QStringLiteral("cd"), QTextCharFormat());
    s.insertBlock();
    s.insertText(QStringLiteral("ef"));
    s.setPosition(p.from);
    s.setPosition(p.to, QTextCursor::KeepAnchor);
    const QByteArray rtf = rtf::writeRtf(s);

    auto target = editorDocument();
    QTextCursor t(target.get());
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    t.setBlockFormat(centred);
    t.insertText(QStringLiteral("XY"));
    target->clearUndoRedoStacks();
    t.setPosition(1);
    ASSERT_TRUE(rtf::insertRtf(rtf, t));

    EXPECT_EQ(target->toPlainText().toStdString(), QString::fromUtf16(p.result).toStdString());
    QString alignments;
    for (QTextBlock b = target->begin(); b.isValid(); b = b.next())
        alignments += (b.blockFormat().alignment() & Qt::AlignHCenter) ? QLatin1Char('c') : QLatin1Char('l');
    EXPECT_EQ(alignments.toStdString(), QString::fromUtf16(p.alignments).toStdString());
    if (p.boldAt >= 0) {
        QTextCursor probe(target.get());
        probe.setPosition(p.boldAt + 1);
        EXPECT_EQ(probe.charFormat().fontWeight(), QFont::Bold);
    }

    target->undo();
    EXPECT_EQ(target->toPlainText(), QStringLiteral("XY"));
}

INSTANTIATE_TEST_SUITE_P(Clipboard, RtfPaste, ::testing::ValuesIn(kPastes),
                         [](const auto& info) { return std::string(info.param.name); });

// What Rich Edit on a Japanese Windows needs to read the body back.
struct WriterCase {
    const char* name;
    const char* family; // of the text; the document's default face is ＭＳ Ｐゴシック 11
    const char16_t* text;
    void (*apply)(QTextCharFormat&);
    const char* expected; // must appear in the output
};

void PrintTo(const WriterCase& c, std::ostream* os)
{
    *os << c.name;
}

void noFormat(QTextCharFormat&) {}

const WriterCase kWriterCases[] = {
    {"RichEditHeader", nullptr, u"a", noFormat,
     R"({\rtf1\ansi\ansicpg932\deff0 {\fonttbl{\f0\fnil\fcharset128 \'82\'6c\'82\'72 \'82\'6f\'83\'53\'83\'56\'83\'62\'83\'4e;}})"},
    {"BodyAndEnd", nullptr, u"a", noFormat, "\\viewkind4\\uc1\\pard\\f0\\fs22 a\\par\r\n}"},
    {"JapaneseAsCodePageBytes", nullptr, u"あ①～ｱ", noFormat, R"(\'82\'a0\'87\'40\'81\'60\'b1)"},
    {"SurrogatePairAsTwoUnits", nullptr, u"😀", noFormat, R"(\u-10179?\u-8704?)"},
    {"CodePageBytesAfterAnEmoji", nullptr, u"😀あ①", noFormat, R"(\u-8704?\'82\'a0\'87\'40)"},
    {"FaceNameAfterAnEmoji", "ＭＳ 明朝", u"😀x", noFormat,
     R"({\f1\fnil\fcharset128 \'82\'6c\'82\'72 \'96\'be\'92\'a9;})"},
    {"YenIsNotBackslash", nullptr, u"¥", noFormat, R"(\u165?)"},
    {"EscapedSpecials", nullptr, u"{\\}\t", noFormat, R"(\{\\\}\tab)"},
    {"LatinFaceIsWestern", "Arial", u"éあ", noFormat, R"({\f1\fnil\fcharset0 Arial;})"},
    {"LatinFaceTextInWesternBytes", "Arial", u"éあ", noFormat, R"(\f1\fs22\'e9\u12354?)"},
    {"LatinNamedJapaneseFace", "MS Mincho", u"x", noFormat, R"({\f1\fnil\fcharset128 MS Mincho;})"},
    {"ColourTable", nullptr, u"x", [](QTextCharFormat& f) { f.setForeground(QColor(255, 0, 0)); },
     "{\\colortbl ;\\red255\\green0\\blue0;}\r\n\\viewkind4\\uc1\\pard\\f0\\fs22\\cf1 x"},
    {"EffectsAndHalfPoints", nullptr, u"x",
     [](QTextCharFormat& f) {
         f.setFontPointSize(10.5);
         f.setFontWeight(QFont::Bold);
         f.setFontItalic(true);
         f.setFontUnderline(true);
         f.setFontStrikeOut(true);
     },
     R"(\f0\fs21\b\i\ul\strike x)"},
};

class RtfWriterOutput : public ::testing::TestWithParam<WriterCase>
{
};

TEST_P(RtfWriterOutput, IsWhatRichEditReads)
{
    const WriterCase& c = GetParam();
    auto document = editorDocument();
    QTextCharFormat format;
    if (c.family)
        format.setFontFamilies({QString::fromUtf8(c.family)});
    c.apply(format);
    QTextCursor(document.get()).insertText(QString::fromUtf16(c.text), format);
    const QByteArray rtf = rtf::writeRtf(document.get());
    EXPECT_TRUE(rtf.contains(c.expected)) << rtf.constData();
}

INSTANTIATE_TEST_SUITE_P(RichEditForm, RtfWriterOutput, ::testing::ValuesIn(kWriterCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
