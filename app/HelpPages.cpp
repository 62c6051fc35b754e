/*
 * Chooses between web addresses from the profile and the installed guide, and opens the result
 * through the prompts object. An empty address means "not set" throughout: help then falls back to
 * the local guide, while the maker's pages show a message instead. Failures to open end in one
 * shared warning.
 */
#include "app/HelpPages.h"

#include "app/UserPrompts.h"
#include "app/WebSearch.h"
#include "platform/InstallPaths.h"
#include "res/MarluneStrings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>
#include <QUrl>

namespace
{
// The version the update page is asked about.
const QString kVersionQuery = QStringLiteral("4.7.0");

void Open(IUserPrompts& prompts, const QUrl& url)
{
    if (!prompts.OpenUrl(url))
        prompts.Message(Str::CannotOpenPage, MsgIcon::Warning, {url.toDisplayString()});
}
} // namespace

QString HelpPageAddress(const QString& helpAddress, const QString& webPage, const QString& guidePage)
{
    if (!helpAddress.isEmpty())
        return helpAddress + webPage;
    const QString folder = UserGuideFolder();
    if (folder.isEmpty())
        return QString();
    // The page is appended after the folder has become URL text. Passed through fromLocalFile, the
    // "#" of an anchor would be encoded as part of the file name.
    return QUrl::fromLocalFile(folder + QLatin1Char('/')).toString() + guidePage;
}

void OpenHelp(IUserPrompts& prompts, const QString& guideFolder)
{
    const QString& web = CurrentWebAddresses().help;
    if (!web.isEmpty())
        return Open(prompts, QUrl(web));
    const QString index = guideFolder + QStringLiteral("/index.html");
    // An empty folder would make the path "/index.html" at the root of the file system, so it is
    // tested apart from the file.
    if (guideFolder.isEmpty() || !QFileInfo(index).isFile()) {
        prompts.Message(Str::UserGuideMissing, MsgIcon::Warning, {index});
        return;
    }
    Open(prompts, QUrl::fromLocalFile(index));
}

void OpenHelp(IUserPrompts& prompts)
{
    OpenHelp(prompts, UserGuideFolder());
}

void OpenMakerPage(IUserPrompts& prompts, MakerPage page)
{
    const WebAddresses& a = CurrentWebAddresses();
    struct Target {
        const QString& address;
        const char16_t* name;
        const char* key;
    };
    const Target target = page == MakerPage::Home ? Target{a.home, u"公式サイト", "HOME"}
                          : page == MakerPage::Version ? Target{a.version, u"アップデートの確認", "VERSION"}
                                                       : Target{a.donation, u"寄付のページ", "DONATION"};
    if (target.address.isEmpty()) {
        // The settings object is made only to learn its file name, which the message shows
        // together with the key to set.
        const QString profile = QSettings(QStringLiteral("Talvik"), QStringLiteral("Marlune")).fileName();
        prompts.Message(Str::WebAddressNotSet, MsgIcon::Information,
                        {QString::fromUtf16(target.name), profile, QString::fromLatin1(target.key)});
        return;
    }
    // The version is joined on with no separator, so the profile's address must already end where
    // the version belongs.
    Open(prompts, QUrl(page == MakerPage::Version ? target.address + kVersionQuery : target.address));
}
