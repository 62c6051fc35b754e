// The settings record: every per-user setting as a plain field, loaded once at start and written
// back, all of it, at a normal exit. Sections and keys keep the names the profile has always had.
#pragma once

#include "app/Dpi.h"

#include <QString>
#include <array>
#include <memory>
#include <vector>

class QSettings;

struct CAppSettings {
    int versionMajor = 0, versionMinor = 0;
    int posLeft = 0, posTop = 0, posRight = 0, posBottom = 0;
    QString winStat = QStringLiteral("NORMAL");
    int daybarWidth = 264, daybarVisible = 1, daybarExistOnly = 0, daybarPictureOnly = 0, daybarLeft = 1;
    int toolbarVisible = 1;
    int editbarVisible = 1;
    QString fontName = QStringLiteral("ＭＳ Ｐゴシック");
    int fontHeight = 110, fontWidth = 0, fontBold = 400, fontItalic = 0, fontUnderline = 0, fontStrikeout = 0;
    int fontColor = 0;
    int todayOpen = 1, imeEnable = 1, todayRange = 3;
    QString attachSaveFolder, attachLoadFolder;
    int tagTransparent = 1, tagTransparentRate = 40, tagTransparentSetAll = 1;
    QString findText, findText2;
    int findDir = 1, findCase = 0, findIdentWidechar = 0, findIdentHiragana = 0, findOverday = 1;
    int findAnd = 0, findOr = 0, findAfterClose = 0, findContain = 1, findWinposX = -1, findWinposY = -1;
    QString tagFontName = QStringLiteral("Meiryo");
    int tagFontHeight = 12, tagFontWidth = 0, tagFontBold = 400, tagFontItalic = 0, tagFontColor = 0;
    int tagFontBkColor = 0x80FFFF, tagFontTransparentRate = 0;
    int tagBlinkKind = 0, tagBlinkFromEnable = 0, tagBlinkFromYear = 0, tagBlinkFromMonth = 0;
    int tagBlinkFromDay = 0, tagBlinkToEnable = 0, tagBlinkToYear = 0, tagBlinkToMonth = 0, tagBlinkToDay = 0;
    int titleColor32 = 0, defTitleColor = 0, titleBackcolSpec = 0, titleBackColor = 0xFFFFFF;
    int titleBlink = 0, titleBlinkInterval = 500;
    int fileLocationDefault = 1;
    QString fileLocation;
    std::array<QString, 5> fileLocationHist;
    int backupAuto = 1, backupWeekday = 1, backupOnceDay = 1, backupLocationDefault = 1;
    QString backupLocation;
    std::array<QString, 5> backupLocationHist;
    int mergeDelete = 0;
    QString mergeLocation;
    std::array<QString, 5> mergeLocationHist;
    QString exportLocation, importLocation;
    int importTextKind = 0;
    int tabWeekday = 0;
    int calenderDisp = 1;
    int sepBeforeLine = 1, sepAfterLine = 1;
    int firstFocusTitle = 0;
    int floatTransparentRate = 30, floatPosLeft = -1, floatPosTop = -1, floatFloating = 0;
    int viewMode = 1;
    int mainColorSpecify = 1, mainBackColor = 0xFFFFF5;
    int editSelectedColor = 0x0000FF;
    int weatherEnable = 0, autoClose = 1, enableSaturdayColor = 1, textInSidebar = 1;
    std::array<QString, 8> recentEntries;
    int styleColor = 1;
    QString nextDonationMsg = QStringLiteral("00000000");
    int dispThumbnail = 1, noUseInternalPicViewer = 0, picAlwaysMaxDisp = 1;
    // "この日の日記": shown at the first start of a day when earlier years wrote on it; the last day it
    // was shown so (year × 10000 + month × 100 + day); on 29 February also 28 February of other years.
    int onThisDayAtStart = 0, onThisDayLastShown = 0, onThisDayFeb28 = 0;

    // The defaults of an empty profile on a screen with this work area and resolution.
    static CAppSettings Defaults(const WindowEdges& workArea, int dotsPerInch);
};

// Where the sections live: QSettings in the program, a recorder in the tests.
class ISettingsBackend
{
public:
    virtual ~ISettingsBackend() = default;
    virtual int ReadInt(const QString& section, const QString& key, int fallback) = 0;
    virtual QString ReadString(const QString& section, const QString& key, const QString& fallback) = 0;
    virtual void WriteInt(const QString& section, const QString& key, int value) = 0;
    virtual void WriteString(const QString& section, const QString& key, const QString& value) = 0;
};

// The per-user profile: organisation "Talvik", application "Marlune".
class CQSettingsBackend : public ISettingsBackend
{
public:
    CQSettingsBackend();
    ~CQSettingsBackend() override;
    void Sync();
    QSettings& Settings() { return *m_settings; }
    int ReadInt(const QString& section, const QString& key, int fallback) override;
    QString ReadString(const QString& section, const QString& key, const QString& fallback) override;
    void WriteInt(const QString& section, const QString& key, int value) override;
    void WriteString(const QString& section, const QString& key, const QString& value) override;

private:
    std::unique_ptr<QSettings> m_settings;
};

// Reads every setting in the profile's order; missing values take the defaults.
CAppSettings LoadSettings(ISettingsBackend& backend, const WindowEdges& workArea, int dotsPerInch);
// Writes every setting in the profile's order (the keys read only as start values included).
void SaveSettings(const CAppSettings& settings, ISettingsBackend& backend);

// "SECTION/KEY" of every written setting, in writing order (for the tests and the documentation).
std::vector<QString> SettingsWriteOrder();
std::vector<QString> SettingsReadOrder();

// The version below which the title colour came from an index into the old colour table.
inline constexpr int kOldTitleColourVersion = 202;
int OldTitleColour(int index);
// Older versions stored the font height as a negative character height.
int ConvertFontHeight(int stored);
