/*
 * Turns a document into one line of text that tests can compare, and sets up the GUI application
 * that fonts depend on. describe() walks the paragraphs and has describeFormat() print the
 * effective format before each run. The application is created by a global test environment
 * registered during static initialization, so it exists before the first test body runs and goes
 * away after the last.
 */
#include "tests/rtf/RtfTestSupport.h"

#include "tests/support/TestEnvironment.h"

#include <QColor>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <memory>

namespace
{
// Fonts need a GUI application; the offscreen platform keeps it off any screen.
class GuiApplicationEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        testenv::Root(); // private home and cache folders first: the font system writes its cache there
        // A platform already chosen in the environment is respected.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // QGuiApplication keeps referring to argc and argv, so they are static and outlive this
        // call.
        static int argc = 1;
        static char name[] = "test_rtf";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QGuiApplication>(argc, argv);
    }
    // Destroyed here, not during static destruction after main().
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QGuiApplication> m_app;
};

// GoogleTest takes ownership of the environment, so it must not be deleted through this pointer.
const auto* kRegistered = ::testing::AddGlobalTestEnvironment(new GuiApplicationEnvironment);

// Gives family, size, flags, text colour and background in that order, leaving out what is unset,
// as in [Arial,11,bi,#ff0000].
QString describeFormat(const QTextCharFormat& format, const QFont& defaultFont)
{
    // Properties the format leaves unset come from the default font, so an explicit value equal to
    // the default prints the same.
    const QFont font = format.font().resolve(defaultFont);
    QStringList parts{font.family(), QString::number(font.pointSizeF())};
    QString flags;
    if (font.weight() >= QFont::DemiBold)
        flags += QLatin1Char('b');
    if (font.italic())
        flags += QLatin1Char('i');
    if (font.underline())
        flags += QLatin1Char('u');
    if (font.strikeOut())
        flags += QLatin1Char('s');
    if (format.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        flags += QStringLiteral("sup");
    if (format.verticalAlignment() == QTextCharFormat::AlignSubScript)
        flags += QStringLiteral("sub");
    if (!flags.isEmpty())
        parts << flags;
    // Tests for a brush, not a colour, so explicit black is printed while an unset colour is not.
    if (format.foreground().style() != Qt::NoBrush)
        parts << format.foreground().color().name();
    if (format.background().style() != Qt::NoBrush)
        parts << QStringLiteral("bg") + format.background().color().name();
    return QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
}
} // namespace

namespace rtftest
{

QString describe(const QTextDocument& document)
{
    QStringList paragraphs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QString paragraph;
        // Left alignment gets no tag, whether set or by default.
        switch (block.blockFormat().alignment() & Qt::AlignHorizontal_Mask) {
        case Qt::AlignHCenter:
            paragraph += QStringLiteral("<c>");
            break;
        case Qt::AlignRight:
            paragraph += QStringLiteral("<r>");
            break;
        case Qt::AlignJustify:
            paragraph += QStringLiteral("<j>");
            break;
        default:
            break;
        }
        // A length of 1 is the paragraph mark alone. Such a block has no fragments, so without
        // this its format would not show.
        if (block.length() == 1)
            paragraph += describeFormat(block.charFormat(), document.defaultFont());
        for (auto it = block.begin(); !it.atEnd(); ++it)
            paragraph +=
                describeFormat(it.fragment().charFormat(), document.defaultFont()) + it.fragment().text();
        paragraphs << paragraph;
    }
    return paragraphs.join(QChar(0x00B6));
}

} // namespace rtftest
