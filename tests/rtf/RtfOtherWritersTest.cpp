// Rich text written by other word processors: what they say through the style sheet and the
// associated properties of double-byte runs is read, shown and saved again.
#include "rtf/PlainText.h"
#include "rtf/RtfReader.h"
#include "rtf/RtfWriter.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QImage>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>
#include <gtest/gtest.h>

namespace
{

QByteArray Fixture(const char* name)
{
    QFile f(testenv::Fixture(QString::fromLatin1(name)));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

// The format of the first character of `text` in the document.
QTextCharFormat FormatOf(const QTextDocument& document, const QString& text)
{
    const QTextCursor found = document.find(text);
    EXPECT_FALSE(found.isNull()) << text.toStdString();
    QTextCursor at(const_cast<QTextDocument*>(&document));
    at.setPosition(found.selectionStart() + 1);
    return at.charFormat();
}

struct RunCase {
    const char* text;
    bool bold;
    double points;
};

// LibreOffice Writer 7.4 (soffice --headless --convert-to rtf): Japanese runs are marked \dbch and
// take their bold and size as \ab and \afs; no run gives a size, the normal style's \fs24 does.
TEST(RtfOtherWriters, LibreOfficeJapaneseRunsKeepBoldAndSizeThroughASave)
{
    QTextDocument read;
    ASSERT_TRUE(rtf::readRtf(Fixture("rtf/libreoffice-writer.rtf"), &read));
    QTextDocument saved;
    ASSERT_TRUE(rtf::readRtf(rtf::writeRtf(&read), &saved));
    const RunCase cases[] = {{"標準の文字", false, 12},
                             {"plain", false, 12},
                             {"太字の日本語", true, 12},
                             {"大きな文字", false, 18}};
    for (const QTextDocument* document : {&read, &saved}) {
        for (const RunCase& c : cases) {
            const QTextCharFormat f = FormatOf(*document, QString::fromUtf8(c.text));
            EXPECT_EQ(f.fontWeight() >= QFont::Bold, c.bold) << c.text;
            EXPECT_EQ(f.fontPointSize(), c.points) << c.text;
        }
    }
}

// Associated properties describe their class of text only: a right-to-left \ab or \afs leaves the
// Japanese run as it is. A paragraph takes its style's format through the style it is based on.
TEST(RtfOtherWriters, AssociatedPropertiesApplyToTheirClassOnly)
{
    const QByteArray rtf = "{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0\\fcharset128 MS Mincho;}}"
                           "{\\stylesheet{\\s0\\fs20 Normal;}{\\s5\\sbasedon0\\b Strong;}}"
                           "\\pard\\plain{\\rtlch\\ab\\afs40 \\ltrch\\dbch \\'93\\'fa}"
                           "{\\dbch\\ab \\'8c\\'8e}\\par\\pard\\plain\\s5 \\'89\\'ce\\par}";
    QTextDocument document;
    ASSERT_TRUE(rtf::readRtf(rtf, &document));
    const RunCase cases[] = {{"日", false, 10}, {"月", true, 10}, {"火", true, 10}};
    for (const RunCase& c : cases) {
        const QTextCharFormat f = FormatOf(document, QString::fromUtf8(c.text));
        EXPECT_EQ(f.fontWeight() >= QFont::Bold, c.bold) << c.text;
        EXPECT_EQ(f.fontPointSize(), c.points) << c.text;
    }
}

QTextTable* FirstTable(const QTextDocument& document)
{
    for (QTextFrame* frame : document.rootFrame()->childFrames())
        if (auto* table = qobject_cast<QTextTable*>(frame))
            return table;
    return nullptr;
}

QString CellText(QTextTable* table, int row, int column)
{
    const QTextTableCell cell = table->cellAt(row, column);
    QTextCursor c = cell.firstCursorPosition();
    c.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return c.selectedText();
}

// A table opens as a table and is saved as one: its rows, cells, cell widths and the formats of
// the text inside; the paragraph after it stays outside.
TEST(RtfTables, ATableIsReadAndWrittenAsATable)
{
    QTextDocument read;
    ASSERT_TRUE(rtf::readRtf(Fixture("rtf/libreoffice-writer.rtf"), &read));
    const QByteArray saved = rtf::writeRtf(&read);
    for (const char* word : {"\\trowd", "\\cellx1601", "\\cellx4732", "\\intbl", "\\cell", "\\row"})
        EXPECT_TRUE(saved.contains(word)) << word;
    EXPECT_FALSE(saved.contains("\\tab")) << saved.constData();
    QTextDocument again;
    ASSERT_TRUE(rtf::readRtf(saved, &again));
    for (const QTextDocument* document : {&read, &again}) {
        QTextTable* table = FirstTable(*document);
        ASSERT_NE(table, nullptr);
        ASSERT_EQ(table->rows(), 2);
        ASSERT_EQ(table->columns(), 2);
        EXPECT_EQ(CellText(table, 0, 0), QStringLiteral("左上"));
        EXPECT_EQ(CellText(table, 0, 1), QStringLiteral("右上"));
        EXPECT_EQ(CellText(table, 1, 0), QStringLiteral("左下"));
        EXPECT_EQ(CellText(table, 1, 1), QStringLiteral("右下"));
        EXPECT_GE(FormatOf(*document, QStringLiteral("右上")).fontWeight(), QFont::Bold);
        EXPECT_LT(FormatOf(*document, QStringLiteral("左上")).fontWeight(), QFont::Bold);
        const QList<QTextLength> widths = table->format().columnWidthConstraints();
        ASSERT_EQ(widths.size(), 2);
        EXPECT_NEAR(widths[0].rawValue() * 15, 1601, 1);
        EXPECT_NEAR(widths[1].rawValue() * 15, 4732 - 1601, 1);
        const QTextCursor after = document->find(QStringLiteral("後"));
        ASSERT_FALSE(after.isNull());
        EXPECT_EQ(after.currentTable(), nullptr);
        EXPECT_GT(after.position(), table->lastPosition());
    }
    EXPECT_EQ(rtf::writeRtf(&again), saved);
}

// The plain body beside a rich one: a picture stands as a space, breaks as "\n", one character
// for each of the document's.
TEST(RtfPlainText, APictureStandsAsASpace)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    cursor.insertText(QStringLiteral("前"));
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::blue);
    document.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("pic")), image);
    cursor.insertImage(QStringLiteral("pic"));
    cursor.insertText(QStringLiteral("後"));
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("次"));
    EXPECT_EQ(rtf::plainText(document), QStringLiteral("前 後\n次"));
    EXPECT_EQ(rtf::plainText(document).size(), document.characterCount() - 1);
}

} // namespace
