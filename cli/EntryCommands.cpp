// Commands on the data file, its entries, sticky notes and weather list.
#include "cli/CliContext.h"
#include "cli/CommandRegistry.h"
#include "cli/DrawingPart.h"
#include "res/MarluneStrings.h"
#include "store/DataFolder.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QSettings>
#include <algorithm>
#include <cstdio>
#include <map>

namespace
{
// Creates, checks, reads and changes the data file from the command line. A handler takes its
// options out of args, gets the store from CCliContext::OpenStore and prints its result as JSON on
// stdout; failures are thrown as CliError or returned as exit code 1. Commands that change an
// entry or a note first read what is stored, lay the given options over it and write the whole
// back as the last step, so a bad option leaves it untouched. The RegisterCommand objects at the
// end put the handlers into the command table. The names here are indexed by RecordKind and must
// keep its order.
const char* const kTypeNames[kRecordKinds] = {"free",       "entry_head", "plain_body",   "sticky_note",
                                              "attachment", "rich_body",  "weather_list", "thumbnail"};

// Each colour goes out twice, as the stored number and as text: 255 (0x0000FF, red in the low
// byte) comes with "#FF0000". PrintListLine writes the same keys by hand, so a key added here has
// to be added there too.
void PutColours(QJsonObject& o, const EntryColours& c)
{
    o[QStringLiteral("title_colour")] = qint64(c.titleColour);
    o[QStringLiteral("title_colour_rgb")] = ColourText(c.titleColour);
    o[QStringLiteral("background_set")] = c.backgroundSet;
    o[QStringLiteral("background_colour")] = qint64(c.backgroundColour);
    o[QStringLiteral("background_colour_rgb")] = ColourText(c.backgroundColour);
    o[QStringLiteral("blink")] = int(c.blink);
    o[QStringLiteral("colours_set")] = c.coloursSet;
}

// "TITLE,BGON,BG,BLINK,SET": colours as 0x00BBGGRR numbers (decimal or 0x-hex), flags 0/1.
EntryColours ParseColours(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 5)
        throw UsageError(text);
    uint32_t v[5];
    for (int i = 0; i < 5; ++i) {
        bool ok = false;
        // Base 0 follows the C prefixes: 0xFF is 255, and a leading zero means octal, so 010 is 8.
        v[i] = parts[i].trimmed().toUInt(&ok, 0);
        // Blink goes up to 2, the two flags up to 1 and the colours up to 0xFFFFFF, which keeps
        // the top byte of a colour zero. The error names the one bad part, not the whole text.
        if (!ok || (i == 3 && v[i] > 2) || ((i == 1 || i == 4) && v[i] > 1) ||
            ((i == 0 || i == 2) && v[i] > 0xFFFFFF))
            throw UsageError(parts[i]);
    }
    return EntryColours{v[0], v[1] != 0, v[2], uint8_t(v[3]), v[4] != 0};
}

// Bytes that are not valid UTF-8 raise no error here; the conversion replaces or drops them.
QString BodyFromBytes(const QByteArray& bytes)
{
    return QString::fromUtf8(bytes);
}

// The data folder is made when missing, its parent folders only when asked for (--parents): a
// mistyped --data-dir should not grow a tree of folders.
int Init(CCliContext& c, QStringList args)
{
    const bool parents = TakeFlag(args, QStringLiteral("--parents"));
    ExpectNoMore(args);
    const QFileInfo folder(c.dataDir);
    if (!parents && !folder.exists() && !QFileInfo(folder.absolutePath()).isDir())
        throw CliError{Str::CliNoParentFolder, {}, 1, folder.absolutePath()};
    if (!EnsureDataFolder(c.dataDir, c.ui))
        return 1;
    // Noted before the file is made, because the output reports whether this run created it.
    const bool existed = QFileInfo::exists(c.DataPath());
    if (existed) {
        // Opened for writing, so besides the validity and password checks this also finishes a
        // command that was cut off.
        c.OpenStore(); // already there: it must be valid
    } else {
        // A store of its own, since OpenStore refuses a path where no file exists yet. It gets the
        // same key as OpenStore uses, or later commands could not open the file.
        CDiaryStore store(&c.ui);
        store.SetKey(DataFileKey());
        if (!store.Create(c.DataPath()))
            throw CliError{Str::CreateFailed, {}, 1, c.DataPath()};
    }
    PrintJson({{QStringLiteral("path"), c.DataPath()}, {QStringLiteral("created"), !existed}});
    return 0;
}

// The checking is all done by OpenStore, which throws when the file does not open, is not valid or
// the password is wrong. Reaching the print is therefore the "ok".
int Verify(CCliContext& c, QStringList args)
{
    ExpectNoMore(args);
    // Has to come before OpenStore, which hands the flag to the store ahead of opening the file.
    c.indexCache = false;
    c.OpenStore(true);
    PrintJson({{QStringLiteral("path"), c.DataPath()}, {QStringLiteral("ok"), true}});
    return 0;
}

int Info(CCliContext& c, QStringList args)
{
    ExpectNoMore(args);
    CDiaryStore& s = c.OpenStore(true);
    HeaderInfo h;
    if (!s.ReadHeaderInfo(&h))
        throw CliError{Str::DataInvalid};
    QJsonObject o;
    o[QStringLiteral("path")] = c.DataPath();
    o[QStringLiteral("file_size")] = qint64(QFileInfo(c.DataPath()).size());
    o[QStringLiteral("total_units")] = qint64(s.TotalUnits());
    o[QStringLiteral("version")] = QStringLiteral("%1.%2").arg(h.major).arg(h.minor);
    o[QStringLiteral("password_set")] = !s.GetPassword().isEmpty(); // never the password itself
    o[QStringLiteral("plain_text_mode")] = h.plainTextMode;
    o[QStringLiteral("skip_enter")] = s.GetSkipEnter();
    o[QStringLiteral("auto_resize")] = s.GetAutoResize();
    o[QStringLiteral("max_picture_size")] = qint64(s.GetMaxPictureSize());
    o[QStringLiteral("read_only")] = s.IsReadOnly();
    // Null keys set no bounds, so the records of the whole file are counted.
    RecordCounts counts;
    if (!s.CountRecords(QString(), QString(), &counts))
        throw CliError{Str::DataInvalid};
    QJsonObject records;
    for (int t = 0; t < kRecordKinds; ++t)
        records[QLatin1String(kTypeNames[t])] = qint64(counts.Of(RecordKind(t)));
    o[QStringLiteral("records")] = records;
    PrintJson(o);
    return 0;
}

// The date must come first, ahead of the options: "put --title T 2024-05-01" fails because --title
// is parsed as the date. When both a body file and an RTF file are given, the RTF decides both
// bodies.
int Put(CCliContext& c, QStringList args)
{
    if (args.isEmpty())
        throw UsageError(QStringLiteral("DATE"));
    const DiaryDate date = ParseDate(args.takeFirst());
    const QString title = TakeOption(args, QStringLiteral("--title"));
    const QString weather = TakeOption(args, QStringLiteral("--weather"));
    const QString bodyFile = TakeOption(args, QStringLiteral("--body-file"));
    const QString rtfFile = TakeOption(args, QStringLiteral("--rtf-file"));
    const QString colours = TakeOption(args, QStringLiteral("--colours"));
    ExpectNoMore(args);
    // A put that names no field would store nothing and say nothing.
    if (title.isNull() && weather.isNull() && bodyFile.isNull() && rtfFile.isNull() && colours.isNull())
        throw UsageError(QStringLiteral("--title|--weather|--body-file|--rtf-file|--colours"));
    // Both read before the file is opened: a missing one changes nothing.
    const std::optional<QByteArray> bodyBytes =
        bodyFile.isNull() ? std::nullopt : std::optional(ReadInput(bodyFile));
    const std::optional<QByteArray> rtfBytes =
        rtfFile.isNull() ? std::nullopt : std::optional(ReadInput(rtfFile));
    CDiaryStore& s = c.OpenStore();

    // Options not given keep what the entry has, as the open document would. A new entry starts
    // with the colours a new window gives it (the TITLECOL defaults): black on a white background
    // that is off, no blink, the display defaults in force.
    EntryData e;
    e.date = date;
    e.colours = EntryColours{0x000000, false, 0xFFFFFF, 0, false};
    static_cast<void>(s.ReadEntryHead(date, &e.title, &e.weather, &e.colours)); // none: the defaults above
    e.body = s.ReadPlainBodyText(date);
    // A stored rich body is carried over only when no new plain body is given; otherwise the entry
    // would keep two different texts.
    if (const auto rich = s.ReadRichBody(date); rich && bodyFile.isNull())
        e.rtf = *rich;
    // Tested for null and not for empty: TakeOption returns null only for an absent option, so
    // --title "" clears the title while leaving it out keeps the old one. The weather works the
    // same way.
    if (!title.isNull())
        e.title = title;
    if (!weather.isNull())
        e.weather = weather;
    // May still throw with the file open, but nothing has been written yet, so the entry stays as
    // it was.
    if (!colours.isNull())
        e.colours = ParseColours(colours);
    if (bodyBytes) {
        e.body = BodyFromBytes(*bodyBytes);
        e.rtf = QByteArray();
    }
    // Comes after the plain body on purpose, so that it overrides what --body-file set. Loading
    // the drawing part or reading the RTF can fail here, and both end the command before the save.
    if (rtfBytes) {
        // The plain body is what search, export and the day list read: it is always the rich
        // text's own, as the window's save writes it.
        e.rtf = *rtfBytes;
        const std::optional<QString> plain = Drawing().rtfPlainText(e.rtf); // rich text is laid out there
        if (!plain)
            throw CliError{Str::CliNotRtf, {}, 1, rtfFile};
        e.body = *plain;
    }
    // Only a warning: the save goes on with the title as given. The length is counted in UTF-16
    // units, so a character outside the basic plane counts as two.
    if (e.title.size() > kTitleChars)
        c.ui.ShowMessage(Str::TitleTooLong, MsgIcon::Warning);
    if (!s.SaveEntry(e))
        return 1;
    // "saved" is asked of the store after the save rather than assumed.
    PrintJson(
        QJsonObject{{QStringLiteral("date"), date.DashText()}, {QStringLiteral("saved"), s.HasEntry(date)}});
    return 0;
}

// The head, the plain body and the rich body are looked up separately, so an entry without a head
// still shows its body, with empty title and weather. body_length counts UTF-16 units, not bytes
// or visible characters.
QJsonObject EntryJson(CDiaryStore& s, const DiaryDate& d, bool withBody)
{
    QJsonObject o;
    QString title, weather;
    EntryColours colours;
    static_cast<void>(s.ReadEntryHead(d, &title, &weather, &colours)); // none: empty, as before
    o[QStringLiteral("date")] = d.DashText();
    o[QStringLiteral("title")] = title;
    o[QStringLiteral("weather")] = weather;
    PutColours(o, colours);
    const QString body = s.ReadPlainBodyText(d);
    if (withBody)
        o[QStringLiteral("body")] = body;
    else
        o[QStringLiteral("body_length")] = body.size();
    o[QStringLiteral("has_rich")] = s.HasRichBody(d);
    return o;
}

bool HasEntry(CDiaryStore& s, const DiaryDate& d)
{
    return s.HasEntry(d);
}

int Get(CCliContext& c, QStringList args)
{
    // Names what is wrong in either case: with two arguments the surplus second one, with none the
    // missing DATE.
    if (args.size() != 1)
        throw UsageError(args.value(1, QStringLiteral("DATE")));
    const DiaryDate d = ParseDate(args.first());
    CDiaryStore& s = c.OpenStore(true);
    if (!HasEntry(s, d))
        throw CliError{Str::CliNoEntry, {}, 1, d.DashText()};
    // A part that cannot be read (a damaged body) has been told on stderr; the entry is printed as far
    // as it reads, and the command fails.
    c.ui.lastMessage = 0;
    PrintJson(EntryJson(s, d, true));
    // ShowMessage leaves its string id in lastMessage, so a value other than 0 means a message was
    // shown while the entry was read. The reset above keeps messages from the opening out of this.
    return c.ui.lastMessage == 0 ? 0 : 1;
}

// A bound key of ParseKey as a date for the walk; a null date for no bound.
DiaryDate BoundDate(const QString& key)
{
    DiaryDate d;
    // Goes through FromKey alone, without the validity check of ParseDate: an upper bound such as
    // 20240399 is no real date and serves only for comparing.
    if (!key.isEmpty())
        DiaryDate::FromKey(key, &d);
    return d;
}

// The length of a plain body's text (up to its NUL) read whole: for a head that does not say it.
qsizetype ReadBodyLength(CDiaryStore::CReadSession& session, RecordId body)
{
    const std::optional<QByteArray> bytes = session.ReadBodyBytes(body);
    // An unreadable body counts as empty, so the list still gets its line for the date.
    if (!bytes)
        return 0;
    const auto* units = reinterpret_cast<const char16_t*>(bytes->constData());
    // Two bytes make one UTF-16 unit; an odd last byte is left out.
    const qsizetype count = bytes->size() / 2;
    // Without a NUL, find returns the end and the length is the full count. Ten bytes holding
    // "abc", a NUL and one more unit give 5 units and the length 3.
    return std::find(units, units + count, u'\0') - units;
}

// True when `text` goes into JSON as it is: no quote, backslash, control character or lone surrogate.
bool JsonAsItIs(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        // The same controls that PrintJson or the JSON writer would escape. A low surrogate met
        // here has no partner, since the next test steps over the second half of a good pair.
        if (u < 0x20 || u == u'"' || u == u'\\' || (u >= 0x7F && u <= 0x9F) || QChar::isLowSurrogate(u))
            return false;
        // The increment moves on to the second half: for D83D DE00 it checks DE00, and the loop's
        // own step then passes it. A high surrogate at the end of the text fails the bounds test
        // first.
        if (QChar::isHighSurrogate(u) && (++i >= text.size() || !QChar::isLowSurrogate(text.at(i).unicode())))
            return false;
    }
    return true;
}

// One line of `list`, as PrintJson writes the same object (keys in order, compact), put together
// directly: building a QJsonObject for every entry is a fifth of a long list's time. Texts that
// need escaping go through PrintJson.
void PrintListLine(const DiaryDate& d, const EntryHeadFields& head, qsizetype bodyLength, bool hasRich)
{
    // Only these two texts come from the user; the other values are numbers, flags, dates and hex
    // colours, which need no escaping.
    if (!JsonAsItIs(head.title) || !JsonAsItIs(head.weather)) {
        QJsonObject o;
        o[QStringLiteral("date")] = d.DashText();
        o[QStringLiteral("title")] = head.title;
        o[QStringLiteral("weather")] = head.weather;
        PutColours(o, head.colours);
        o[QStringLiteral("body_length")] = bodyLength;
        o[QStringLiteral("has_rich")] = hasRich;
        PrintJson(o);
        return;
    }
    const EntryColours& c = head.colours;
    const auto flag = [](bool on) { return on ? QByteArrayLiteral("true") : QByteArrayLiteral("false"); };
    QByteArray line;
    line.reserve(300);
    // QJsonObject keeps its keys sorted, so they stand in alphabetical order here. A new key
    // belongs in its sorted place and in the branch above as well, or lines of one list would
    // differ in shape.
    line += "{\"background_colour\":" + QByteArray::number(qint64(c.backgroundColour)) +
            ",\"background_colour_rgb\":\"" + ColourText(c.backgroundColour).toLatin1() +
            "\",\"background_set\":" + flag(c.backgroundSet) +
            ",\"blink\":" + QByteArray::number(int(c.blink)) +
            ",\"body_length\":" + QByteArray::number(qint64(bodyLength)) +
            ",\"colours_set\":" + flag(c.coloursSet) + ",\"date\":\"" + d.DashText().toUtf8() +
            "\",\"has_rich\":" + flag(hasRich) + ",\"title\":\"" + head.title.toUtf8() +
            "\",\"title_colour\":" + QByteArray::number(qint64(c.titleColour)) + ",\"title_colour_rgb\":\"" +
            ColourText(c.titleColour).toLatin1() + "\",\"weather\":\"" + head.weather.toUtf8() + "\"}\n";
    // Written through the same stdout buffer as PrintJson, so lines from the two ways keep their
    // order.
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
}

int List(CCliContext& c, QStringList args)
{
    const QString from = ParseKey(TakeOption(args, QStringLiteral("--from")), false);
    const QString to = ParseKey(TakeOption(args, QStringLiteral("--to")), true);
    ExpectNoMore(args);
    CDiaryStore& s = c.OpenStore(true);
    CDiaryStore::CReadSession session(s, CDiaryStore::CReadSession::Errors::Reported);
    // One walk of the index finds each date's first head, plain body and rich body in file order
    // (what the lookups by date find); the body's length comes from its head, not from inflating it.
    struct Records {
        // Each may be missing: a date with only a body still gets its line.
        std::optional<RecordId> head, plain, rich;
    };
    // The map sorts by this, so the lines come out in key order and not in the order the records
    // have in the file.
    const auto keyOrder = [](const DiaryDate& a, const DiaryDate& b) { return CompareKeys(a, b) < 0; };
    std::map<DiaryDate, Records, decltype(keyOrder)> dates(keyOrder);
    for (const WalkedRecord& r :
         session.Records({RecordKind::EntryHead, RecordKind::PlainBody, RecordKind::RichBody},
                         BoundDate(from), BoundDate(to))) {
        Records& found = dates[r.date];
        // The last choice takes whatever is neither head nor plain body. That holds because the
        // walk asks for just three kinds; a fourth one added there would be taken for a rich body.
        std::optional<RecordId>& slot = r.kind == RecordKind::EntryHead   ? found.head
                                        : r.kind == RecordKind::PlainBody ? found.plain
                                                                          : found.rich;
        if (!slot)
            slot = r.id;
    }
    for (const auto& [d, found] : dates) {
        EntryHeadFields head;
        // A missing or unreadable head is replaced by a fresh one, so nothing half-read is
        // printed.
        if (!found.head || !session.ReadEntryHead(*found.head, &head))
            head = EntryHeadFields{};
        qsizetype length = 0;
        if (found.plain) {
            // No value means the head does not tell the length; only then is the body read whole.
            // A declared 0 is a value and is used as it is.
            const std::optional<uint32_t> declared = session.BodyLength(*found.plain);
            length = declared ? qsizetype(*declared) : ReadBodyLength(session, *found.plain);
        }
        PrintListLine(d, head, length, found.rich.has_value());
    }
    return 0;
}

// Prints nothing on success, the exit code tells. Attachments and the sticky note are choices of
// their own, passed to the store as false unless their flag is given. Both flags are taken out
// first, so that just the date is left to check.
int Delete(CCliContext& c, QStringList args)
{
    const bool attachments = TakeFlag(args, QStringLiteral("--attachments"));
    const bool sticky = TakeFlag(args, QStringLiteral("--sticky"));
    if (args.size() != 1)
        throw UsageError(args.value(1, QStringLiteral("DATE")));
    const DiaryDate d = ParseDate(args.first());
    CDiaryStore& s = c.OpenStore();
    if (!s.DeleteEntry(d, attachments, sticky))
        throw CliError{Str::DiskWriteFailed};
    return 0;
}

// Serves both next and prev. The printed date can be fed back in to walk the diary; where no
// neighbour is left, the command ends with a message and exit code 1.
int Neighbour(CCliContext& c, QStringList args, bool next)
{
    if (args.size() != 1)
        throw CliError{Str::CliBadArguments, {}, 2};
    const DiaryDate d = ParseDate(args.first());
    CDiaryStore& s = c.OpenStore(true);
    const std::optional<DiaryDate> found = next ? s.NextEntryDate(d) : s.PreviousEntryDate(d);
    if (!found)
        throw CliError{Str::CliNoEntry};
    PrintJson({{QStringLiteral("date"), found->DashText()}});
    return 0;
}

int Count(CCliContext& c, QStringList args)
{
    const QString from = ParseKey(TakeOption(args, QStringLiteral("--from")), false);
    const QString to = ParseKey(TakeOption(args, QStringLiteral("--to")), true);
    ExpectNoMore(args);
    CDiaryStore& s = c.OpenStore(true);
    RecordCounts counts;
    if (!s.CountRecords(from, to, &counts))
        throw CliError{Str::DataInvalid};
    QJsonObject o;
    for (int t = 0; t < kRecordKinds; ++t)
        o[QLatin1String(kTypeNames[t])] = qint64(counts.Of(RecordKind(t)));
    // Counts dates, not records: a date with a head and a plain body adds two to the record counts
    // but one here.
    o[QStringLiteral("entries")] = qint64(s.EntryDates(from, to).size());
    PrintJson(o);
    return 0;
}

int Weather(CCliContext& c, QStringList args)
{
    const QString set = TakeOption(args, QStringLiteral("--set"));
    ExpectNoMore(args);
    // Opened for writing only when there is something to set; showing the list leaves the file as
    // it is.
    CDiaryStore& s = c.OpenStore(set.isNull());
    if (!set.isNull()) {
        QStringList names = set.split(QLatin1Char(','));
        if (names.size() > kWeatherChoices)
            throw UsageError(set);
        // Padded so that the store gets a full list: "--set Sunny,Rain" writes the two names and
        // blanks the remaining places. An empty value splits into one empty name and so clears
        // them all. A name cannot contain a comma.
        while (names.size() < kWeatherChoices)
            names.append(QString());
        if (!s.WriteWeatherList(names))
            throw CliError{Str::DiskWriteFailed};
    }
    QJsonArray list;
    // Read from the store after the write, so the output shows the list now in force.
    for (const QString& name : s.WeatherChoices())
        list.append(name);
    QJsonObject o;
    o[QStringLiteral("weather")] = list;
    PrintJson(o);
    return 0;
}

// ---- sticky notes ----

int NoteGet(CDiaryStore& s, const DiaryDate& d)
{
    const std::optional<StickyNote> note = s.ReadStickyNote(d);
    if (!note)
        throw CliError{Str::CliNoStickyNote, {}, 1, d.DashText()};
    QJsonObject o;
    o[QStringLiteral("date")] = d.DashText();
    o[QStringLiteral("text")] = note->text;
    o[QStringLiteral("font")] = note->face;
    o[QStringLiteral("font_height")] = qint64(note->height);
    // Taken as an unsigned 32-bit value, so the JSON number is not negative whatever is stored.
    o[QStringLiteral("font_weight")] = qint64(uint32_t(note->weight));
    o[QStringLiteral("italic")] = note->italic;
    o[QStringLiteral("text_colour")] = qint64(note->textColour);
    o[QStringLiteral("text_colour_rgb")] = ColourText(note->textColour);
    o[QStringLiteral("background_colour")] = qint64(note->background);
    o[QStringLiteral("background_colour_rgb")] = ColourText(note->background);
    o[QStringLiteral("position")] = qint64(note->position);
    o[QStringLiteral("edge")] = note->rightEdge ? QStringLiteral("right") : QStringLiteral("left");
    o[QStringLiteral("transparency")] = int(note->transparency);
    o[QStringLiteral("blink")] = int(note->blink);
    PrintJson(o);
    return 0;
}

// A new note takes the defaults the program gives one (TAGFONT and TAGBLINK), so that it shows in
// the same face and size as a note made in the window.
StickyNote NewNoteDefaults()
{
    // Names the profile outright, as DataFileKey does, so it does not depend on what names the
    // application has set.
    const QSettings profile(QStringLiteral("Talvik"), QStringLiteral("Marlune"));
    // A missing setting and one that is not a number both give the fallback.
    const auto number = [&](const char* key, int fallback) {
        bool ok = false;
        const int value = profile.value(QLatin1String(key)).toInt(&ok);
        return ok ? value : fallback;
    };
    const auto date = [&](const char* year, const char* month, const char* day) {
        return DiaryDate{number(year, 0), number(month, 0), number(day, 0)};
    };
    StickyNote note;
    note.face = profile.value(QStringLiteral("TAGFONT/NAME"), QStringLiteral("Meiryo")).toString();
    note.height = number("TAGFONT/HEIGHT", 12);
    note.width = number("TAGFONT/WIDTH", 0);
    note.weight = number("TAGFONT/BOLD", 400);
    note.italic = number("TAGFONT/ITALIC", 0) != 0;
    note.textColour = uint32_t(number("TAGFONT/COLOR", 0)) & 0xFFFFFF;
    // The mask drops the top byte to keep the 0x00BBGGRR form. The default 0x80FFFF is light
    // yellow, "#FFFF80" in the JSON.
    note.background = uint32_t(number("TAGFONT/BKCOLOR", 0x80FFFF)) & 0xFFFFFF;
    // Clamped before it is narrowed to a byte: 300 becomes 99, where the bare conversion would
    // wrap round to 44.
    note.transparency = uint8_t(std::clamp(number("TAGFONT/TRANSPARENT_RATE", 0), 0, 99));
    note.blink = uint8_t(std::clamp(number("TAGBLINK/KIND", 0), 0, 2));
    note.startEnabled = number("TAGBLINK/FROM_ENABLE", 0) != 0;
    note.start = date("TAGBLINK/FROM_YEAR", "TAGBLINK/FROM_MONTH", "TAGBLINK/FROM_DAY");
    note.endEnabled = number("TAGBLINK/TO__ENABLE", 0) != 0;
    note.end = date("TAGBLINK/TO_YEAR", "TAGBLINK/TO_MONTH", "TAGBLINK/TO_DAY");
    return note;
}

int NotePut(CDiaryStore& s, const DiaryDate& d, QStringList& args)
{
    const QString text = TakeOption(args, QStringLiteral("--text"));
    const QString textColour = TakeOption(args, QStringLiteral("--text-colour"));
    const QString background = TakeOption(args, QStringLiteral("--background"));
    const QString position = TakeOption(args, QStringLiteral("--position"));
    const bool right = TakeFlag(args, QStringLiteral("--right"));
    ExpectNoMore(args);
    // The text is required even when the date already has a note and only its colour or position
    // is to change.
    if (text.isEmpty()) {
        throw CliError{113}; // 付箋上の文字を入力してください。
    }
    if (text.size() > kStickyTextChars)
        throw CliError{114}; // 付箋上の文字が長すぎます。
    // Start from the date's note when it has one, so that options not given keep their values.
    StickyNote note;
    if (const std::optional<StickyNote> old = s.ReadStickyNote(d))
        note = *old;
    else
        note = NewNoteDefaults();
    // Set after both branches, because the defaults carry no date.
    note.date = d;
    // Colours and the position share this: decimal or 0x-hex, with negative numbers refused by the
    // unsigned conversion. The error names the value as typed.
    auto number = [](const QString& v, uint32_t max) {
        bool ok = false;
        const uint32_t n = v.toUInt(&ok, 0);
        if (!ok || n > max)
            throw UsageError(v);
        return n;
    };
    if (!textColour.isNull())
        note.textColour = number(textColour, 0xFFFFFF);
    if (!background.isNull())
        note.background = number(background, 0xFFFFFF);
    if (!position.isNull())
        note.position = number(position, 10000);
    // The flag can only set the right edge; leaving it out keeps the edge the note has.
    if (right)
        note.rightEdge = true;
    note.text = text;
    if (!s.WriteStickyNote(note))
        throw CliError{Str::DiskWriteFailed};
    PrintJson({{QStringLiteral("date"), d.DashText()}, {QStringLiteral("saved"), true}});
    return 0;
}

int Note(CCliContext& c, QStringList args)
{
    // "note get" without a date names "get" in the error, a bare "note" lists the verbs.
    if (args.size() < 2)
        throw UsageError(args.value(0, QStringLiteral("get|put|delete")));
    const QString verb = args.takeFirst();
    // Parsed before the verb is looked at, so with both wrong the error is about the date.
    const DiaryDate d = ParseDate(args.takeFirst());
    if (verb == QStringLiteral("get")) {
        ExpectNoMore(args);
        return NoteGet(c.OpenStore(true), d);
    }
    // The remaining arguments are left for NotePut, which takes its options out of them and
    // rejects the rest.
    if (verb == QStringLiteral("put"))
        return NotePut(c.OpenStore(), d, args);
    if (verb == QStringLiteral("delete")) {
        ExpectNoMore(args);
        CDiaryStore& s = c.OpenStore();
        // Deleting a note that is not there is an error that names the date, not a silent success.
        if (!s.HasStickyNote(d))
            throw CliError{Str::CliNoStickyNote, {}, 1, d.DashText()};
        return s.DeleteStickyNote(d) ? 0 : 1;
    }
    throw UsageError(verb);
}

// These objects fill the command table while static objects are set up. The usage text is only
// printed; the options are parsed in the handlers, so a change to one has to be made in the other.
const RegisterCommand kInit("init", "init [--parents]", Init);
const RegisterCommand kVerify("verify", "verify", Verify);
const RegisterCommand kInfo("info", "info", Info);
const RegisterCommand kPut("put",
                           "put DATE [--title T] [--weather W] [--body-file F|-] [--rtf-file F] "
                           "[--colours TITLE,BGON,BG,BLINK,SET]",
                           Put);
const RegisterCommand kGet("get", "get DATE", Get);
const RegisterCommand kList("list", "list [--from DATE] [--to DATE]", List);
const RegisterCommand kDelete("delete", "delete DATE [--attachments] [--sticky]", Delete);
// Lambdas without captures, because the table holds plain function pointers; they fix the
// direction that Neighbour takes as its third argument.
const RegisterCommand kNext("next", "next DATE",
                            [](CCliContext& c, QStringList a) { return Neighbour(c, a, true); });
const RegisterCommand kPrev("prev", "prev DATE",
                            [](CCliContext& c, QStringList a) { return Neighbour(c, a, false); });
const RegisterCommand kCount("count", "count [--from DATE] [--to DATE]", Count);
const RegisterCommand kWeather("weather", "weather [--set a,b,...]", Weather);
const RegisterCommand kNote("note",
                            "note get|put|delete DATE [--text T] [--text-colour C] [--background C] "
                            "[--position 0-10000] [--right]",
                            Note);
} // namespace
