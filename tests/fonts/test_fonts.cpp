// Every character a diary holds gets a real glyph: kana and kanji, the kanji outside the basic plane
// (𠮷), and emoji, through the faces the program draws in and their fallbacks.
#include "platform/JapaneseFaces.h"

#include <QFont>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QRawFont>
#include <QTextLayout>
#include <gtest/gtest.h>

namespace
{
// The faces whose drawing of `text` leaves out a glyph (glyph 0 is the box of a missing character).
QStringList FacesMissingAGlyph(const QFont& font, const QString& text)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList missing;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        for (const quint32 glyph : run.glyphIndexes()) {
            if (glyph == 0)
                missing << run.rawFont().familyName();
        }
    }
    return missing;
}

TEST(Fonts, EveryCharacterHasAGlyphInTheFacesTheProgramDrawsIn)
{
    const QString text = QStringLiteral("日記を書く 𠮷野家 😀🎉 ❤️");
    for (const QString& face : {DefaultUiFace(), QStringLiteral("ＭＳ Ｐゴシック"),
                                QStringLiteral("ＭＳ 明朝"), QStringLiteral("Meiryo")}) {
        const QStringList missing = FacesMissingAGlyph(QFont(face, 12), text);
        EXPECT_TRUE(missing.isEmpty()) << face.toStdString() << ": " << missing.join(u',').toStdString();
    }
}
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    InstallJapaneseFaceSubstitutes();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
