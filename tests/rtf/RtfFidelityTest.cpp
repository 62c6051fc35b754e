// Bodies as a Windows rich edit writes them, read, saved and read again: the text, its formats and
// every picture and object group come through, the groups byte for byte.
#include "rtf/RtfEmbedded.h"
#include "rtf/RtfReader.h"
#include "rtf/RtfWriter.h"
#include "tests/rtf/RtfTestSupport.h"

#include <QFont>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>
#include <gtest/gtest.h>

#include <memory>

namespace
{

const char kHead[] =
    R"({\rtf1\ansi\ansicpg932\deff0\deflang1033\deflangfe1041{\fonttbl{\f0\fnil\fcharset128 \'82\'6c\'82\'72 \'82\'6f\'83\'53\'83\'56\'83\'62\'83\'4e;}{\f1\fswiss\fcharset0 Arial;}})"
    "\r\n"
    R"({\colortbl ;\red255\green0\blue0;\red0\green0\blue255;})"
    "\r\n"
    R"({\*\generator Riched20 10.0.19041;}\viewkind4\uc1\pard\sa200\sl276\slmult1\lang1041\f0\fs22 )";

// A 3 x 2 red PNG.
#define PNG_HEX                                                                                              \
    "89504e470d0a1a0a0000000d49484452000000030000000208020000001216f14d0000001049444154789c63f8cfc000410c70" \
    "160041d205fb87f0b9480000000049454e44ae426082"

// The goal sizes are in twips, 15 to a pixel at 96 dpi, so 45 by 30 shows the PNG at its own 3 by
// 2. The nested \picprop group means the picture's end has to be found by matching braces, not at
// the first closing one.
const char kPng[] =
    R"({\pict{\*\picprop{\sp{\sn wzDescription}{\sv a}}}\pngblip\picw79\pich53\picwgoal45\pichgoal30 )"
    "\r\n" PNG_HEX "}";
// 600 twips / 15 = 40, the shown width in pixels that its sample expects.
const char kMetafile[] =
    R"({\pict\wmetafile8\picw1764\pich1764\picwgoal600\pichgoal600 )"
    "\r\n"
    "0100090000035000000000002700000000000400000003010800050000000b0200000000050000000c02"
    "}";
// The picture inside \result belongs to the object, so the whole group has to come out as one
// U+FFFC, not two. Its 900 twips give the expected 60 pixels.
const char kObject[] = R"({\object\objemb{\*\objclass Paint.Picture}\objw900\objh450{\*\objdata )"
                       "\r\n"
                       "01050000020000000e0000005061696e742e506963747572650000000000000000000000"
                       R"(}{\result{\pict\wmetafile8\picw1587\pich794\picwgoal900\pichgoal450 )"
                       "0100090000035000000000002700000000000400000003010800050000000b0200000000"
                       "}}}";
// Two sibling groups for one picture: the sample expects a single U+FFFC, and both groups side by
// side in the saved RTF. 90 twips show as 6 pixels while the PNG is 3 wide, so a mix-up of shown
// and decoded size would be noticed.
const char kShapePicture[] = R"({\*\shppict{\pict\pngblip\picwgoal90\pichgoal60 )" PNG_HEX
                             R"(}}{\nonshppict{\pict\wmetafile8\picwgoal90\pichgoal60 0100090000}})";

struct Sample {
    const char* name;
    std::string body;        // follows kHead
    const char16_t* text;    // the document's text; U+FFFC for each kept group
    const char* saved;       // must appear in the saved RTF
    // Zero skips the picture checks altogether.
    double pictureWidth = 0; // the first picture's shown width in pixels, when there is one
    // Set where the image must hold the PNG's own pixels; for the other pictures it need only be
    // non-null.
    bool pictureDecoded = false;
};

void PrintTo(const Sample& s, std::ostream* os)
{
    *os << s.name;
}

const Sample kSamples[] = {
    {"ShiftJisAndUnicodeEscapes", R"(\'93\'fa\'8b\'4c\uc2\u26085\'93\'fa\uc1\u8364?\par)", u"日記日€",
     R"(\'93\'fa\'8b\'4c\'93\'fa\u8364?)"},
    {"ColoursSizesEffects", R"(\cf1\fs28\b a\b0\i b\i0\ul c\ulnone\strike d\strike0\cf2\f1\fs18 e\par)",
     u"abcde", R"(\fs28\b\cf1 a)"},
    {"LineTabAndUnknownDestinations",
     R"(x\line y\tab z{\*\unknownthing {\nested q}}{\fldrslt}{\*\bkmkstart b}w\par)", u"x\u2028y\tzw",
     R"(x\line y\tab z)"},
    {"EmojiInTheMiddle", R"(\'82\'a0\u-10179?\u-8704?\'82\'a2\par)", u"あ😀い",
     R"(\'82\'a0\u-10179?\u-8704?\'82\'a2)"},
    {"PngPicture", std::string("a") + kPng + "b\\par", u"a\uFFFCb", kPng, 3, true},
    {"MetafilePicture", std::string(kMetafile) + "\\par", u"\uFFFC", kMetafile, 40},
    {"ObjectGroup", std::string("x") + kObject + "\\par", u"x\uFFFC", kObject, 60},
    {"ShapePictureWithItsTwin", std::string(kShapePicture) + "\\par", u"\uFFFC", kShapePicture, 6, true},
};

std::unique_ptr<QTextDocument> read(const QByteArray& rtf)
{
    auto document = std::make_unique<QTextDocument>();
    document->setDefaultFont(QFont(QStringLiteral("Default"), 10));
    EXPECT_TRUE(rtf::readRtf(rtf, document.get()));
    return document;
}

class RtfFidelity : public ::testing::TestWithParam<Sample>
{
};

TEST_P(RtfFidelity, ReadSavedAndReadAgainKeepsEverything)
{
    const Sample& s = GetParam();
    const auto first = read(QByteArray(kHead) + s.body.c_str() + "\r\n}\r\n");
    EXPECT_EQ(first->toRawText().toStdU16String(), std::u16string(s.text));

    const QByteArray saved = rtf::writeRtf(first.get());
    EXPECT_TRUE(saved.contains(s.saved)) << saved.constData();
    const auto second = read(saved);
    // describe() shows a kept group only as U+FFFC with its format, so damaged bytes would pass
    // here; the search above and the byte comparison below catch them.
    EXPECT_EQ(rtftest::describe(*second).toStdString(), rtftest::describe(*first).toStdString());
    EXPECT_EQ(rtf::writeRtf(second.get()), saved);

    if (s.pictureWidth > 0) {
        QTextImageFormat picture;
        // Only the first paragraph is searched, so a sample's picture has to stand there.
        for (auto it = first->begin().begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isImageFormat())
                picture = it.fragment().charFormat().toImageFormat();
        }
        ASSERT_TRUE(picture.isValid());
        EXPECT_DOUBLE_EQ(picture.width(), s.pictureWidth);
        const QImage image =
            first->resource(QTextDocument::ImageResource, QUrl(picture.name())).value<QImage>();
        ASSERT_FALSE(image.isNull());
        if (s.pictureDecoded) {
            EXPECT_EQ(image.size(), QSize(3, 2));
            EXPECT_EQ(image.pixelColor(1, 1), QColor(255, 0, 0));
        }
    }
}

// The sample's name becomes part of the test's name, so it must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(WindowsRichEdit, RtfFidelity, ::testing::ValuesIn(kSamples),
                         [](const auto& info) { return std::string(info.param.name); });

// An unclosed picture group ends the body without taking the reader past its end.
TEST(RtfFidelity, TruncatedPictureIsKeptAsFarAsItGoes)
{
    // Neither the picture group nor the outer one is closed, and the picture data stops after
    // three bytes.
    const QByteArray rtf = QByteArray(kHead) + "a{\\pict\\pngblip 89504e";
    const auto document = read(rtf);
    EXPECT_EQ(document->toRawText().toStdU16String(), std::u16string(u"a\uFFFC"));
}

} // namespace
