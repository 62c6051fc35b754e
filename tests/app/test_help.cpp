// Help and the maker's pages: the installed guide opens, and a page without an address says so
// instead of opening anything.
#include "app/CDonationMsgDlg.h"
#include "app/HelpPages.h"
#include "app/WebSearch.h"
#include "res/MarluneStrings.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace
{
// Calls OpenHelp, OpenMakerPage and the donation dialog with ScriptedPrompts in place of real
// ones; the prompts collect opened addresses in urls and shown messages in messages, and the tests
// compare both lists. The web addresses are shared state set through SetWebAddresses, so the
// fixture puts back a default set before and after its tests, and no test sees the addresses of
// another. The last test needs no prompts: it reads the HTML files in MARLUNE_GUIDE_DIR and checks
// pages, anchors and link targets.
class HelpTest : public ::testing::Test
{
protected:
    void SetUp() override { SetWebAddresses(WebAddresses()); }
    void TearDown() override { SetWebAddresses(WebAddresses()); }
    ScriptedPrompts prompts;
};

TEST_F(HelpTest, OpensTheInstalledGuideWithoutAHelpAddress)
{
    const QString guide = testenv::NewDir(QStringLiteral("guide"));
    // An empty file is enough: only its existence counts. OpenHelp gets the folder and has to find
    // index.html in it by itself.
    QFile index(guide + QStringLiteral("/index.html"));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.close();
    OpenHelp(prompts, guide);
    EXPECT_EQ(prompts.urls, QList<QUrl>{QUrl::fromLocalFile(index.fileName())});
    EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(HelpTest, SaysSoWhenTheGuideIsMissing)
{
    OpenHelp(prompts, testenv::NewDir(QStringLiteral("empty")));
    // Two ways to have no guide: a folder without index.html, then no folder name at all. Each
    // call adds its own message, hence two equal entries below.
    OpenHelp(prompts, QString());
    EXPECT_TRUE(prompts.urls.isEmpty());
    EXPECT_EQ(prompts.messages, (QList<int>{Str::UserGuideMissing, Str::UserGuideMissing}));
}

TEST_F(HelpTest, AHelpAddressFromTheProfileWinsOverTheGuide)
{
    WebAddresses addresses;
    addresses.help = QStringLiteral("https://help.example/");
    SetWebAddresses(addresses);
    // The guide folder is empty on purpose: had OpenHelp turned to it, UserGuideMissing would
    // appear instead of the address.
    OpenHelp(prompts, testenv::NewDir(QStringLiteral("empty")));
    EXPECT_EQ(prompts.urls, QList<QUrl>{QUrl(QStringLiteral("https://help.example/"))});
    EXPECT_EQ(
        HelpPageAddress(addresses.help, QStringLiteral("import.html"), QStringLiteral("backup.html#import")),
        QStringLiteral("https://help.example/import.html"));
}

TEST_F(HelpTest, MakerPagesOpenOnlyAnAddressTheProfileGives)
{
    const MakerPage pages[] = {MakerPage::Home, MakerPage::Version, MakerPage::Donation};
    for (const MakerPage page : pages)
        OpenMakerPage(prompts, page);
    EXPECT_TRUE(prompts.urls.isEmpty());
    EXPECT_EQ(prompts.messages, QList<int>(3, Str::WebAddressNotSet));

    WebAddresses addresses;
    addresses.home = QStringLiteral("https://home.example/");
    addresses.version = QStringLiteral("https://home.example/version?v=");
    addresses.donation = QStringLiteral("https://home.example/donate");
    SetWebAddresses(addresses);
    for (const MakerPage page : pages)
        OpenMakerPage(prompts, page);
    // The version page gets the program's version appended, so "version?v=" is opened as
    // "version?v=4.7.0"; the other two addresses open as given.
    EXPECT_EQ(prompts.urls,
              (QList<QUrl>{QUrl(addresses.home), QUrl(addresses.version + QStringLiteral("4.7.0")),
                           QUrl(addresses.donation)}));
    // Still the three messages of the first round: the second one added none.
    EXPECT_EQ(prompts.messages.size(), 3);
}

TEST_F(HelpTest, TheDonationButtonSaysSoWithoutAnAddress)
{
    CDonationMsgDlg dialog(prompts, false);
    dialog.findChild<QPushButton*>(QStringLiteral("openDonationButton"))->click();
    EXPECT_TRUE(prompts.urls.isEmpty());
    EXPECT_EQ(prompts.messages, QList<int>{Str::WebAddressNotSet});
}

// Every page and anchor the program links into exists in the guide, and so does every picture the
// guide shows.
TEST(UserGuide, HoldsEveryPageTheProgramOpens)
{
    const QDir guide(QStringLiteral(MARLUNE_GUIDE_DIR));
    // A file that cannot be opened reads as an empty string, so a missing page and an empty page
    // fail the same check.
    const auto read = [&guide](const QString& name) {
        QFile file(guide.filePath(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    for (const char* page : {"index.html", "backup.html#import", "pictures.html#size"}) {
        const QStringList parts = QString::fromLatin1(page).split(QLatin1Char('#'));
        const QString text = read(parts[0]);
        ASSERT_FALSE(text.isEmpty()) << page;
        // "backup.html#import" splits into the file backup.html and the anchor import, which must
        // occur in it as id="import".
        if (parts.size() > 1) {
            EXPECT_TRUE(text.contains(QStringLiteral("id=\"%1\"").arg(parts[1]))) << page;
        }
    }
    // The captured name stops at a quote, '#' or ':'. "page.html#x" gives page.html, and a pure
    // "#x" gives no match. An address with a scheme would be cut to the scheme and fail the file
    // check, so the guide's pages can link only to its own files.
    const QRegularExpression source(QStringLiteral("(?:src|href)=\"([^\"#:]+)"));
    for (const QString& name : guide.entryList({QStringLiteral("*.html")})) {
        for (const QRegularExpressionMatch& m : source.globalMatch(read(name))) {
            EXPECT_TRUE(QFile::exists(guide.filePath(m.captured(1))))
                << name.toStdString() << ": " << m.captured(1).toStdString();
        }
    }
}
} // namespace
