/*
 * Moves the settings record to and from a section/key store by walking one static table, so
 * loading, saving and the two order lists share the same rows. Each row pairs a section and key
 * with an accessor that returns a pointer into whichever CAppSettings it is given. LoadSettings
 * starts from the defaults and overlays what the backend holds; SaveSettings walks the same rows
 * and writes. Row order matters for loading, because the version numbers must be in the record
 * before the old title colour row tests them. CQSettingsBackend maps the calls onto QSettings.
 */
#include "app/AppSettings.h"

#include <QSettings>
#include <functional>

namespace
{
// How a key is read: normally; not at all (its start value stands); or only for settings of old
// versions (the index of the old title colour, never written back).
enum class Read { Normal, StartValue, OldVersionOnly };

// One row of the profile. Exactly one of number and text is set. Only number is tested, so a row
// with neither would throw std::bad_function_call when its text accessor is called.
struct Field {
    const char* section;
    QString key;
    Read read;
    std::function<int*(CAppSettings&)> number;   // set for integer keys
    std::function<QString*(CAppSettings&)> text; // set for text keys
};

// Builds an integer row. The member pointer is captured by value, so the row is tied to no
// particular record; the int* it returns lives only as long as the record passed in.
Field I(const char* section, const char* key, int CAppSettings::*member, Read read = Read::Normal)
{
    return {section, QString::fromLatin1(key), read, [member](CAppSettings& s) { return &(s.*member); }, {}};
}

Field S(const char* section, const char* key, QString CAppSettings::*member, Read read = Read::Normal)
{
    return {section, QString::fromLatin1(key), read, {}, [member](CAppSettings& s) { return &(s.*member); }};
}

// Adds one text row per element of a history array, with keys numbered from 1: fileLocationHist[0]
// is LOCATION_HIST1 and [4] is LOCATION_HIST5. N comes from the array type, so changing the
// array's length in the header changes the set of keys too. i is captured by value because the
// lambdas are called long after the loop has ended.
template <size_t N>
void History(std::vector<Field>& out, const char* section, const char* prefix,
             std::array<QString, N> CAppSettings::*member)
{
    for (size_t i = 0; i < N; ++i) {
        out.push_back({section,
                       QString::fromLatin1(prefix) + QString::number(i + 1),
                       Read::Normal,
                       {},
                       [member, i](CAppSettings& s) { return &(s.*member)[i]; }});
    }
}

// The profile in its writing order. Reading follows the same order, skipping the start values.
const std::vector<Field>& Table()
{
    static const std::vector<Field> table = [] {
        using C = CAppSettings;
        // A new setting needs a row in this function besides its field in the header; a field
        // without a row is neither read nor written.
        std::vector<Field> t = {
            I("VERSION", "MAJOR", &C::versionMajor),
            I("VERSION", "MINOR", &C::versionMinor),
            I("WINDOW_POS", "POS_LEFT", &C::posLeft),
            I("WINDOW_POS", "POS_TOP", &C::posTop),
            I("WINDOW_POS", "POS_RIGHT", &C::posRight),
            I("WINDOW_POS", "POS_BOTTOM", &C::posBottom),
            S("WINDOW_POS", "WINSTAT", &C::winStat),
            I("DAYBAR", "WIDTH", &C::daybarWidth),
            I("DAYBAR", "VISIBLE", &C::daybarVisible),
            I("DAYBAR", "EXIST_ONLY", &C::daybarExistOnly),
            I("DAYBAR", "PICTURE_ONLY", &C::daybarPictureOnly),
            I("DAYBAR", "LEFT", &C::daybarLeft),
            I("TOOLBAR", "VISIBLE", &C::toolbarVisible),
            I("EDITBAR", "VISIBLE", &C::editbarVisible),
            S("FONT", "NAME", &C::fontName),
            I("FONT", "HEIGHT", &C::fontHeight),
            I("FONT", "WIDTH", &C::fontWidth),
            I("FONT", "BOLD", &C::fontBold),
            I("FONT", "ITALIC", &C::fontItalic),
            I("FONT", "UNDERLINE", &C::fontUnderline),
            I("FONT", "STRIKEOUT", &C::fontStrikeout),
            I("FONT", "COLOR", &C::fontColor),
            I("ETC", "TODAYOPEN", &C::todayOpen),
            I("ETC", "IMEENABLE", &C::imeEnable),
            I("ETC", "TODAYRANGE", &C::todayRange),
            S("ETC", "ATTACHSAVEFOLDER", &C::attachSaveFolder),
            S("ETC", "ATTACHLOADFOLDER", &C::attachLoadFolder),
            I("TAG", "TRANSPARENT", &C::tagTransparent),
            I("TAG", "TRANSPARENT_RATE", &C::tagTransparentRate),
            I("TAG", "TRANSPARENT_SETALL", &C::tagTransparentSetAll),
            S("FIND", "TEXT", &C::findText, Read::StartValue),
            S("FIND", "TEXT2", &C::findText2, Read::StartValue),
            I("FIND", "DIR", &C::findDir),
            I("FIND", "CASE", &C::findCase),
            I("FIND", "IDENT_WIDECHAR", &C::findIdentWidechar),
            I("FIND", "IDENT_HIRAGANA", &C::findIdentHiragana),
            I("FIND", "OVERDAY", &C::findOverday, Read::StartValue),
            I("FIND", "AND", &C::findAnd),
            I("FIND", "OR", &C::findOr),
            I("FIND", "AFTER_CLOSE", &C::findAfterClose),
            I("FIND", "CONTAIN", &C::findContain),
            I("FIND", "WINPOS_X", &C::findWinposX),
            I("FIND", "WINPOS_Y", &C::findWinposY),
            S("TAGFONT", "NAME", &C::tagFontName),
            I("TAGFONT", "HEIGHT", &C::tagFontHeight),
            I("TAGFONT", "WIDTH", &C::tagFontWidth),
            I("TAGFONT", "BOLD", &C::tagFontBold),
            I("TAGFONT", "ITALIC", &C::tagFontItalic),
            I("TAGFONT", "COLOR", &C::tagFontColor),
            I("TAGFONT", "BKCOLOR", &C::tagFontBkColor),
            I("TAGFONT", "TRANSPARENT_RATE", &C::tagFontTransparentRate),
            I("TAGBLINK", "KIND", &C::tagBlinkKind),
            I("TAGBLINK", "FROM_ENABLE", &C::tagBlinkFromEnable),
            I("TAGBLINK", "FROM_YEAR", &C::tagBlinkFromYear),
            I("TAGBLINK", "FROM_MONTH", &C::tagBlinkFromMonth),
            I("TAGBLINK", "FROM_DAY", &C::tagBlinkFromDay),
            I("TAGBLINK", "TO__ENABLE", &C::tagBlinkToEnable),
            I("TAGBLINK", "TO_YEAR", &C::tagBlinkToYear),
            I("TAGBLINK", "TO_MONTH", &C::tagBlinkToMonth),
            I("TAGBLINK", "TO_DAY", &C::tagBlinkToDay),
            I("TITLECOL", "TITLECOLOR32", &C::titleColor32),
            I("ETC", "DEFTITLECOLOR", &C::defTitleColor, Read::OldVersionOnly),
            I("TITLECOL", "BACKCOL_SPEC", &C::titleBackcolSpec),
            I("TITLECOL", "BACKCOLOR", &C::titleBackColor),
            I("TITLECOL", "BLINK", &C::titleBlink),
            I("TITLECOL", "BLINK_INTERVAL", &C::titleBlinkInterval),
            I("FILE", "LOCATION_DEFAULT", &C::fileLocationDefault),
            S("FILE", "LOCATION", &C::fileLocation),
        };
        // History adds several rows, so it can't stand inside the braces above; the calls are
        // interleaved with the lists to keep each numbered group at its place in the order.
        History(t, "FILE", "LOCATION_HIST", &C::fileLocationHist);
        for (Field f : {I("BACKUP", "AUTOBACKUP", &C::backupAuto), I("BACKUP", "WEEKDAY", &C::backupWeekday),
                        I("BACKUP", "ONCE_DAY", &C::backupOnceDay),
                        I("BACKUP", "LOCATION_DEFAULT", &C::backupLocationDefault),
                        S("BACKUP", "LOCATION", &C::backupLocation)})
            t.push_back(f);
        History(t, "BACKUP", "LOCATION_HIST", &C::backupLocationHist);
        t.push_back(I("MERGE", "DAIART_DELETE", &C::mergeDelete));
        t.push_back(S("MERGE", "LOCATION", &C::mergeLocation));
        History(t, "MERGE", "LOCATION_HIST", &C::mergeLocationHist);
        for (Field f : {
                 S("EXPORT", "LOCATION", &C::exportLocation),
                 S("IMPORT", "LOCATION", &C::importLocation),
                 I("IMPORT", "TEXT_KIND", &C::importTextKind),
                 I("TAB", "WEEKDAY", &C::tabWeekday),
                 I("DAYBAR", "CALENDER_DISP", &C::calenderDisp),
                 I("ETC", "SEP_BEFORE_LINE", &C::sepBeforeLine, Read::StartValue),
                 I("ETC", "SEP_AFTER_LINE", &C::sepAfterLine, Read::StartValue),
                 I("ETC", "FIRST_FOCUS_TITLE", &C::firstFocusTitle),
                 I("FLOAT", "TRANSPARENT_RATE", &C::floatTransparentRate),
                 I("FLOAT", "POS_LEFT", &C::floatPosLeft),
                 I("FLOAT", "POS_TOP", &C::floatPosTop),
                 I("FLOAT", "FLOATING", &C::floatFloating, Read::StartValue),
                 I("ETC", "VIEWMODE", &C::viewMode, Read::StartValue),
                 I("MAIN_WINDOW", "COLOR_SPECIFY", &C::mainColorSpecify),
                 I("MAIN_WINDOW", "BACK_COLOR", &C::mainBackColor),
                 I("EDIT", "SELECTED_COLOR", &C::editSelectedColor),
                 I("ETC", "WEATHER_ENABLE", &C::weatherEnable),
                 I("ETC", "AUTO_CLOSE", &C::autoClose, Read::StartValue),
                 I("ETC", "ENABLE_SATURDAY_COLOR", &C::enableSaturdayColor),
                 I("ETC", "TEXT_IN_SIDEBAR", &C::textInSidebar),
             })
            t.push_back(f);
        History(t, "ETC", "RECELTLY_DIARY", &C::recentEntries);
        for (Field f : {
                 I("STYLE", "COLOR", &C::styleColor),
                 S("ETC", "NEXT_DONATION_MSG", &C::nextDonationMsg),
                 I("DAYBAR", "DISP_THUMBNAIL", &C::dispThumbnail),
                 I("ETC", "NOUSE_INTERNAL_PICVIEWER", &C::noUseInternalPicViewer),
                 I("ETC", "PIC_ALWAYS_MAXDISP", &C::picAlwaysMaxDisp),
                 I("ONTHISDAY", "OPEN_AT_START", &C::onThisDayAtStart),
                 I("ONTHISDAY", "LAST_SHOWN", &C::onThisDayLastShown),
                 I("ONTHISDAY", "FEB28", &C::onThisDayFeb28),
             })
            t.push_back(f);
        return t;
    }();
    return table;
}

QString Name(const char* text)
{
    return QString::fromLatin1(text);
}

constexpr int kOldTitleColours[16] = {0x000000, 0x0000FF, 0xFF0000, 0x00FF00, 0xFFFF00, 0xFF00FF,
                                      0x00FFFF, 0x808080, 0x404040, 0x000080, 0x800000, 0x008000,
                                      0x808000, 0x800080, 0x008080, 0xFFFFFF};
} // namespace

// Index 1 gives 0x0000FF and 15 gives 0xFFFFFF; an index outside 0 to 15 gives 0 instead of
// reading past the array.
int OldTitleColour(int index)
{
    return index >= 0 && index < 16 ? kOldTitleColours[index] : 0;
}

// Negative input becomes tenths of a point, cut to whole points: -15 gives 0.1 + 11.535 = 11.635,
// then 11, then 110. Zero and positive values count as already converted, so a height that was
// loaded and saved once passes through unchanged the next time.
int ConvertFontHeight(int stored)
{
    if (stored >= 0)
        return stored;
    // A character height in pixels; 0.769 turns it into points, then tenths of a point.
    return int(0.1 - stored * 0.769) * 10;
}

// Only the window edges and daybarWidth depend on the screen; the other fields keep their
// initialisers from the header.
CAppSettings CAppSettings::Defaults(const WindowEdges& workArea, int dotsPerInch)
{
    CAppSettings s;
    const WindowEdges w = DefaultWindowEdges(workArea, dotsPerInch);
    s.posLeft = w.left;
    s.posTop = w.top;
    s.posRight = w.right;
    s.posBottom = w.bottom;
    s.daybarWidth = ScaleByDpi(264, dotsPerInch);
    return s;
}

CAppSettings LoadSettings(ISettingsBackend& backend, const WindowEdges& workArea, int dotsPerInch)
{
    CAppSettings s = CAppSettings::Defaults(workArea, dotsPerInch);
    for (const Field& f : Table()) {
        // The field stays at its default although SaveSettings writes it, so its value from the
        // last session is not carried over.
        if (f.read == Read::StartValue)
            continue;
        // This row comes after TITLECOLOR32 in the table, so the colour from the old index
        // replaces whatever that key gave. Version 2.1 makes 201 and takes the inner branch; 2.2
        // makes 202 and does not. An empty profile counts as version 0: the index falls back to 0
        // and the colour becomes 0, which equals the default.
        if (f.read == Read::OldVersionOnly) {
            if (s.versionMajor * 100 + s.versionMinor < kOldTitleColourVersion) {
                *f.number(s) = backend.ReadInt(Name(f.section), f.key, *f.number(s));
                s.titleColor32 = OldTitleColour(s.defTitleColor);
            }
            continue;
        }
        if (f.number)
            *f.number(s) = backend.ReadInt(Name(f.section), f.key, *f.number(s));
        else
            *f.text(s) = backend.ReadString(Name(f.section), f.key, *f.text(s));
    }
    s.fontHeight = ConvertFontHeight(s.fontHeight);
    return s;
}

// The version numbers are written from the record like other fields. If they were still below 2.2,
// the next load would replace the saved title colour through the old index again, so they have to
// be raised before saving.
void SaveSettings(const CAppSettings& settings, ISettingsBackend& backend)
{
    CAppSettings s = settings; // the accessors hand out pointers into a mutable record
    for (const Field& f : Table()) {
        if (f.read == Read::OldVersionOnly)
            continue;
        if (f.number)
            backend.WriteInt(Name(f.section), f.key, *f.number(s));
        else
            backend.WriteString(Name(f.section), f.key, *f.text(s));
    }
}

std::vector<QString> SettingsWriteOrder()
{
    std::vector<QString> out;
    for (const Field& f : Table())
        if (f.read != Read::OldVersionOnly)
            out.push_back(Name(f.section) + QLatin1Char('/') + f.key);
    return out;
}

// Lists only the rows read at each load; the old title colour key is left out although
// LoadSettings reads it for versions below 2.2.
std::vector<QString> SettingsReadOrder()
{
    std::vector<QString> out;
    for (const Field& f : Table())
        if (f.read == Read::Normal)
            out.push_back(Name(f.section) + QLatin1Char('/') + f.key);
    return out;
}

namespace
{
QString Path(const QString& section, const QString& key)
{
    return section + QLatin1Char('/') + key;
}

} // namespace

CQSettingsBackend::CQSettingsBackend()
    : m_settings(std::make_unique<QSettings>(QStringLiteral("Talvik"), QStringLiteral("Marlune")))
{
}

// Defined here, where QSettings is a complete type: the header only declares it, and unique_ptr
// can't delete an incomplete type.
CQSettingsBackend::~CQSettingsBackend() = default;

// QSettings writes changes out by itself at some later time; this call writes them now and also
// picks up changes made by other programs.
void CQSettingsBackend::Sync()
{
    m_settings->sync();
}

// A missing key gives an invalid QVariant, whose toInt fails, and so does text that is no number;
// both give the fallback.
int CQSettingsBackend::ReadInt(const QString& section, const QString& key, int fallback)
{
    bool ok = false;
    const int value = m_settings->value(Path(section, key)).toInt(&ok);
    return ok ? value : fallback;
}

// Tests whether the key is present, not whether its text is empty: a stored empty string is
// returned as it is and does not bring the default back.
QString CQSettingsBackend::ReadString(const QString& section, const QString& key, const QString& fallback)
{
    const QVariant value = m_settings->value(Path(section, key));
    return value.isValid() ? value.toString() : fallback;
}

void CQSettingsBackend::WriteInt(const QString& section, const QString& key, int value)
{
    m_settings->setValue(Path(section, key), value);
}

void CQSettingsBackend::WriteString(const QString& section, const QString& key, const QString& value)
{
    m_settings->setValue(Path(section, key), value);
}
