/*
 * Holds the one set of web addresses in force and builds search addresses from it. The set is
 * filled from the profile on first use and can be replaced as a whole; SearchAddress then joins an
 * engine's base address with the encoded text.
 */
#include "app/WebSearch.h"

#include "app/HelpPages.h"

#include <QSettings>

namespace
{
// The static is filled by the first call only, so later changes to the profile are not seen until
// the next start.
WebAddresses& Addresses()
{
    static WebAddresses addresses = [] {
        WebAddresses a;
        QSettings profile(QStringLiteral("Talvik"), QStringLiteral("Marlune"));
        profile.beginGroup(QStringLiteral("WEB"));
        for (auto [key, field] : {std::pair{"GOOGLE", &WebAddresses::google},
                                  {"YAHOO", &WebAddresses::yahoo},
                                  {"BING", &WebAddresses::bing},
                                  {"HELP", &WebAddresses::help},
                                  {"HOME", &WebAddresses::home},
                                  {"VERSION", &WebAddresses::version},
                                  {"DONATION", &WebAddresses::donation},
                                  {"IMPORT_HELP", &WebAddresses::importHelp},
                                  {"PICTURE_SIZE_HELP", &WebAddresses::pictureSizeHelp}}) {
            const QString value = profile.value(QString::fromLatin1(key)).toString();
            // A missing or empty entry keeps the member's default.
            if (!value.isEmpty())
                a.*field = value;
        }
        // Comes after the loop because it needs the final help address. SetWebAddresses does not
        // repeat this step.
        if (a.importHelp.isEmpty())
            a.importHelp =
                HelpPageAddress(a.help, QStringLiteral("import.html"), QStringLiteral("backup.html#import"));
        if (a.pictureSizeHelp.isEmpty())
            a.pictureSizeHelp = HelpPageAddress(a.help, QStringLiteral("picture-size.html"),
                                                QStringLiteral("pictures.html#size"));
        return a;
    }();
    return addresses;
}
} // namespace

const WebAddresses& CurrentWebAddresses()
{
    return Addresses();
}

void SetWebAddresses(const WebAddresses& addresses)
{
    Addresses() = addresses;
}

QString PercentEncodeAll(const QString& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    QString out;
    for (const char c : text.toUtf8()) {
        // A plain char may be signed; the cast keeps the table index within 0 to 15. "A" becomes
        // "%41" and "あ" becomes "%E3%81%82".
        const auto byte = static_cast<unsigned char>(c);
        out += QLatin1Char('%');
        out += QLatin1Char(kHex[byte >> 4]);
        out += QLatin1Char(kHex[byte & 15]);
    }
    return out;
}

std::optional<QString> SearchAddress(SearchEngine engine, const QString& text)
{
    // Counts UTF-16 units before encoding: 100 pass, 101 do not, and 100 kana grow to 900
    // characters.
    if (text.size() > kMaxSearchText)
        return std::nullopt;
    const WebAddresses& a = CurrentWebAddresses();
    const QString& base = engine == SearchEngine::Google  ? a.google
                          : engine == SearchEngine::Yahoo ? a.yahoo
                                                          : a.bing;
    return base + PercentEncodeAll(text);
}
