// The drawing part's entry: what it gives the executable when loaded.
#include "cli/DrawingPart.h"
#include "cli/DrawingCommands.h"

#include "rtf/PlainText.h"
#include "rtf/RtfReader.h"
#include "store/Pictures.h"

#include <QGuiApplication>
#include <QSettings>
#include <QTextDocument>

namespace
{
std::unique_ptr<QCoreApplication> MakeApplication(int& argc, char** argv)
{
    // Pages are drawn without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QGuiApplication>(argc, argv);
}

std::optional<QString> RtfPlainText(const QByteArray& rtf)
{
    QTextDocument document;
    if (!rtf::readRtf(rtf, &document))
        return std::nullopt;
    return rtf::plainText(document).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}
} // namespace

extern "C" const DrawingPart* MarluneCliDrawingPart()
{
    static const DrawingPart part{MakeApplication, &QtPictureCodec(), RtfPlainText};
    return &part;
}

// The body editor's default font (FONT/NAME, FONT/HEIGHT in tenths of a point) for plain bodies.
QFont BodyFont()
{
    QSettings profile;
    QFont font(profile.value(QStringLiteral("FONT/NAME"), QStringLiteral("ＭＳ Ｐゴシック")).toString());
    const int tenths = profile.value(QStringLiteral("FONT/HEIGHT"), 110).toInt();
    font.setPointSizeF(tenths > 0 ? tenths / 10.0 : 11.0);
    return font;
}
