#include "cli/front/QuickAnswers.h"

#include "res/MarluneStringTable.h"
#include "store/KeyPhrase.h"
#include "store/QuickReader.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <nettle/nettle-meta.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace quick
{
namespace
{
// Must match the store's: the data file's name, and the string table's number of the program name
// (the default data folder's last part).
constexpr const char* kDataFileName = "Marlune42.dat";
constexpr int kProgramName = 235;

// ---- dates, as the body parses and prints them ----

struct Date {
    int year = 0, month = 0, day = 0;
    long Key() const { return long(year) * 10000 + month * 100 + day; }
};

bool Digits(const std::string& text, size_t from, size_t count, int* value)
{
    int v = 0;
    for (size_t i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        v = v * 10 + (text[i] - '0');
    }
    *value = v;
    return true;
}

int DaysInMonth(int year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// "YYYYMMDD" (MM and DD may be 00), or "YYYY", "YYYY-MM", "YYYY-MM-DD"; a real date of year 1 on, a
// month (day 0) or a year (month and day 0).
bool ParseDate(const std::string& text, Date* out)
{
    Date d;
    if (text.size() == 8) {
        if (!Digits(text, 0, 4, &d.year) || !Digits(text, 4, 2, &d.month) || !Digits(text, 6, 2, &d.day))
            return false;
    } else {
        const size_t n = text.size();
        if ((n != 4 && n != 7 && n != 10) || !Digits(text, 0, 4, &d.year))
            return false;
        if (n >= 7 && (text[4] != '-' || !Digits(text, 5, 2, &d.month) || d.month == 0))
            return false;
        if (n == 10 && (text[7] != '-' || !Digits(text, 8, 2, &d.day) || d.day == 0))
            return false;
    }
    if (d.year < 1 || d.month > 12 || (d.month == 0 && d.day != 0) ||
        (d.month != 0 && d.day > DaysInMonth(d.year, d.month)))
        return false;
    *out = d;
    return true;
}

std::string DashText(const Date& d)
{
    char text[16];
    int n = std::snprintf(text, sizeof text, "%04d", d.year);
    if (d.month != 0 || d.day != 0)
        n += std::snprintf(text + n, sizeof text - size_t(n), "-%02d", d.month);
    if (d.day != 0)
        std::snprintf(text + n, sizeof text - size_t(n), "-%02d", d.day);
    return text;
}

// ---- folders, as QStandardPaths and QSettings find them ----

// An XDG folder: the variable's value, else the home folder's `fallback`; nothing when it is not
// plainly an absolute path (the body then decides).
std::optional<std::string> XdgFolder(const char* variable, const char* fallback)
{
    const char* set = std::getenv(variable);
    if (set && *set)
        return *set == '/' ? std::optional<std::string>(set) : std::nullopt;
    const char* home = std::getenv("HOME");
    if (!home || *home != '/')
        return std::nullopt;
    return std::string(home) + fallback;
}

bool FileMentions(const std::string& path, const char* word)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return errno != ENOENT; // a settings file that cannot be read might say anything
    std::string text;
    char buffer[8192];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    return failed || text.find(word) != std::string::npos;
}

// True when a settings file the body reads may set the file key's phrase: then the body derives the
// key. Otherwise the key is the built-in phrase's.
bool KeyPhraseMayBeSet()
{
    const std::optional<std::string> user = XdgFolder("XDG_CONFIG_HOME", "/.config");
    if (!user)
        return true;
    std::vector<std::string> folders{*user};
    const char* system = std::getenv("XDG_CONFIG_DIRS");
    std::string list = system && *system ? system : "/etc/xdg";
    for (size_t from = 0; from <= list.size();) {
        const size_t colon = std::min(list.find(':', from), list.size());
        if (colon > from)
            folders.push_back(list.substr(from, colon - from));
        from = colon + 1;
    }
    for (const std::string& folder : folders)
        for (const char* file : {"/Talvik/Marlune.conf", "/Talvik.conf"})
            if (FileMentions(folder + file, "FILE_KEY_PHRASE"))
                return true;
    return false;
}

// `path` made absolute as the body's QFileInfo makes it; false when it would need cleaning (".",
// "..", doubled slashes), which the body does its own way.
bool MakeAbsolute(std::string* path)
{
    if (path->empty())
        return false;
    if ((*path)[0] != '/') {
        char cwd[4096];
        if (!::getcwd(cwd, sizeof cwd))
            return false;
        *path = std::string(cwd) + (std::strcmp(cwd, "/") == 0 ? "" : "/") + *path;
    }
    const std::string& p = *path;
    for (const char* unclean : {"//", "/./", "/../"})
        if (p.find(unclean) != std::string::npos)
            return false;
    const auto endsWith = [&p](const char* tail) {
        const size_t n = std::strlen(tail);
        return p.size() >= n && p.compare(p.size() - n, n, tail) == 0;
    };
    return !endsWith("/.") && !endsWith("/..") && !endsWith("/");
}

std::string Hex(const uint8_t* digest, size_t size)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (size_t i = 0; i < size; ++i) {
        hex += kDigits[digest[i] >> 4];
        hex += kDigits[digest[i] & 0xF];
    }
    return hex;
}

// The digest of `data` as lowercase hex, as the body's QCryptographicHash gives it.
std::string DigestHex(const nettle_hash& hash, const std::string& data)
{
    std::vector<uint8_t> context(hash.context_size), digest(hash.digest_size);
    hash.init(context.data());
    hash.update(context.data(), data.size(), reinterpret_cast<const uint8_t*>(data.data()));
    hash.digest(context.data(), digest.size(), digest.data());
    return Hex(digest.data(), digest.size());
}

// ---- texts and JSON, as the body writes them ----

void AppendHex4(std::string& out, unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, "\\u%04x", value);
    out += text;
}

// A JSON string of UTF-16 units, escaped as the body's JSON output escapes it; false for a lone
// surrogate, which the body writes its own way.
bool AppendJsonString(std::string& out, const char16_t* units, size_t count)
{
    out += '"';
    for (size_t i = 0; i < count; ++i) {
        const char16_t u = units[i];
        if (u < 0x80) {
            switch (u) {
            case u'"':
                out += "\\\"";
                break;
            case u'\\':
                out += "\\\\";
                break;
            case u'\b':
                out += "\\b";
                break;
            case u'\f':
                out += "\\f";
                break;
            case u'\n':
                out += "\\n";
                break;
            case u'\r':
                out += "\\r";
                break;
            case u'\t':
                out += "\\t";
                break;
            default:
                if (u < 0x20 || u == 0x7F)
                    AppendHex4(out, u);
                else
                    out += char(u);
            }
        } else if (u <= 0x9F) {
            AppendHex4(out, u); // C1 controls: a terminal may take U+009B for an escape sequence
        } else if (u < 0x800) {
            out += char(0xC0 | (u >> 6));
            out += char(0x80 | (u & 0x3F));
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            if (u > 0xDBFF || i + 1 >= count || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF)
                return false;
            const char32_t c = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (units[++i] - 0xDC00);
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xE0 | (u >> 12));
            out += char(0x80 | ((u >> 6) & 0x3F));
            out += char(0x80 | (u & 0x3F));
        }
    }
    out += '"';
    return true;
}

std::string ColourText(uint32_t bgr)
{
    const uint32_t rgb = ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
    char text[16];
    std::snprintf(text, sizeof text, "\"#%06X\"", rgb);
    return text;
}

// One entry as the body's JSON line: keys in order, compact. `body` is the "body" or "body_length"
// member, written whole.
bool AppendEntryLine(std::string& out, const Date& d, const CQuickReader::Head& f, const std::string& body,
                     bool hasRich)
{
    const auto flag = [](bool on) { return on ? "true" : "false"; };
    out += "{\"background_colour\":" + std::to_string(f.backgroundColour) +
           ",\"background_colour_rgb\":" + ColourText(f.backgroundColour) +
           ",\"background_set\":" + flag(f.backgroundSet) + ",\"blink\":" + std::to_string(int(f.blink)) +
           "," + body + ",\"colours_set\":" + flag(f.coloursSet) + ",\"date\":\"" + DashText(d) +
           "\",\"has_rich\":" + flag(hasRich) + ",\"title\":";
    if (!AppendJsonString(out, f.title.data(), f.title.size()))
        return false;
    out += ",\"title_colour\":" + std::to_string(f.titleColour) +
           ",\"title_colour_rgb\":" + ColourText(f.titleColour) + ",\"weather\":";
    if (!AppendJsonString(out, f.weather.data(), f.weather.size()))
        return false;
    out += "}\n";
    return true;
}

struct EntryRecords {
    explicit EntryRecords(const Date& d) : date(d) {}
    Date date;
    std::optional<CQuickReader::Record> head, plain, rich;
    void Take(const CQuickReader::Record& r)
    {
        std::optional<CQuickReader::Record>& slot = r.kind == CQuickReader::Kind::EntryHead   ? head
                                                    : r.kind == CQuickReader::Kind::PlainBody ? plain
                                                                                              : rich;
        if (!slot)
            slot = r; // the first in file order, as the body's lookups find
    }
};

// The entry of `d` as `get` prints it.
int Get(CQuickReader& file, const EntryRecords& found, std::string* out)
{
    if (!found.head && !found.plain && !found.rich)
        return -1; // the body says there is no such entry
    CQuickReader::Head fields;
    if (found.head && !file.ReadHead(*found.head, &fields))
        return -1;
    std::u16string text;
    if (found.plain && !file.ReadPlainBody(*found.plain, &text))
        return -1;
    std::string body = "\"body\":";
    if (!AppendJsonString(body, text.data(), text.size()) ||
        !AppendEntryLine(*out, found.date, fields, body, found.rich.has_value()))
        return -1;
    return 0;
}

// The entries of `dates` as `list` prints them.
int List(CQuickReader& file, const std::map<long, EntryRecords>& dates, std::string* out)
{
    for (const auto& [key, found] : dates) {
        CQuickReader::Head fields;
        if (found.head && !file.ReadHead(*found.head, &fields))
            return -1;
        std::optional<uint32_t> length = 0;
        if (found.plain && !(length = file.DeclaredBodyLength(*found.plain)))
            return -1;
        if (!AppendEntryLine(*out, found.date, fields, "\"body_length\":" + std::to_string(*length),
                             found.rich.has_value()))
            return -1;
    }
    return 0;
}

// The command line, when it is a `get` or `list` this code answers.
struct Command {
    std::string dataDir;
    bool list = false;
    Date date;              // get
    Date from;              // list; year 0: no lower bound
    std::optional<Date> to; // list
};

// A bound of `list`: a year or a month as the upper bound takes all of it.
bool ParseBound(const std::string& text, bool upper, Date* d)
{
    if (!ParseDate(text, d))
        return false;
    if (upper && d->month == 0)
        *d = {d->year, 99, 99};
    else if (upper && d->day == 0)
        d->day = 99;
    return true;
}

bool ParseCommand(int argc, char** argv, Command* c)
{
    std::vector<std::string> rest;
    bool dirGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--data-dir") {
            if (dirGiven || i + 1 >= argc || !*argv[i + 1] || argv[i + 1][0] == '-')
                return false;
            dirGiven = true;
            c->dataDir = argv[++i];
        } else {
            rest.push_back(a);
        }
    }
    if (rest.empty())
        return false;
    if (rest[0] == "get")
        return rest.size() == 2 && ParseDate(rest[1], &c->date);
    if (rest[0] != "list")
        return false;
    c->list = true;
    bool fromGiven = false;
    for (size_t i = 1; i < rest.size(); i += 2) {
        if (i + 1 >= rest.size())
            return false;
        if (rest[i] == "--from" && !fromGiven) {
            fromGiven = true;
            if (!ParseBound(rest[i + 1], false, &c->from))
                return false;
        } else if (rest[i] == "--to" && !c->to) {
            Date to;
            if (!ParseBound(rest[i + 1], true, &to))
                return false;
            c->to = to;
        } else {
            return false;
        }
    }
    return true;
}

int TryAnswer(int argc, char** argv)
{
    if (const char* off = std::getenv("MARLUNE_CLI_QUICK"); off && std::strcmp(off, "0") == 0)
        return -1;
    Command command;
    if (!ParseCommand(argc, argv, &command))
        return -1;
    if (command.dataDir.empty()) {
        const std::optional<std::string> data = XdgFolder("XDG_DATA_HOME", "/.local/share");
        const char* name = MarluneStringText(kProgramName);
        if (!data || !name)
            return -1;
        command.dataDir = *data + "/" + name;
    }
    std::string path = command.dataDir + "/" + kDataFileName;
    if (!MakeAbsolute(&path) || KeyPhraseMayBeSet())
        return -1;
    const std::optional<std::string> cache = XdgFolder("XDG_CACHE_HOME", "/.cache");
    if (!cache)
        return -1;
    // The key of a normal data file, as the store is given it: MD5 of the phrase, as lowercase hex.
    CQuickReader file;
    if (!file.Open(path, DigestHex(nettle_md5, BuiltInKeyPhraseBytes())))
        return -1;
    // One walk of the cache finds what the command reads.
    EntryRecords entry(command.date);
    std::map<long, EntryRecords> dates;
    bool sortable = true;
    const auto take = [&](const CQuickReader::Record& r) {
        if (r.hidden || r.unit == 0 || r.kind == CQuickReader::Kind::Other)
            return;
        const Date d{r.year, r.month, r.day};
        if (!command.list) {
            if (d.year == entry.date.year && d.month == entry.date.month && d.day == entry.date.day)
                entry.Take(r);
            return;
        }
        // Dates that do not sort as numbers the body orders its own way.
        sortable = sortable && r.year >= 0 && r.year <= 9999 && r.month <= 99 && r.day <= 99;
        if (d.Key() >= command.from.Key() && (!command.to || d.Key() <= command.to->Key()))
            dates.try_emplace(d.Key(), d).first->second.Take(r);
    };
    if (!file.WalkIndexCache(*cache + "/marlune/heads-" + DigestHex(nettle_sha256, path).substr(0, 32),
                             take) ||
        !sortable)
        return -1;
    std::string out;
    const int code = command.list ? List(file, dates, &out) : Get(file, entry, &out);
    if (code < 0)
        return -1;
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    return code;
}
} // namespace

int Answer(int argc, char** argv)
{
    // Whatever goes wrong here (memory for a damaged size, say) leaves the command to the body.
    try {
        return TryAnswer(argc, argv);
    } catch (const std::exception&) {
        return -1;
    }
}
} // namespace quick
