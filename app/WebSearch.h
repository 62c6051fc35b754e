// Web searches of a selected text and the addresses of the maker's pages.
#pragma once

#include <QString>
#include <optional>

enum class SearchEngine { Google = 0, Yahoo = 1, Bing = 2 };

// Every address the program opens, kept in one place so that it can be changed without hunting.
// The maker's pages have no built-in address: until the profile names one, the commands that open
// them say so. Help without an address of its own is the user guide installed with the program.
struct WebAddresses {
    QString google = QStringLiteral("https://www.google.com/search?q=");
    QString yahoo = QStringLiteral("https://search.yahoo.co.jp/search?p=");
    QString bing = QStringLiteral("https://www.bing.com/search?q=");
    QString help;
    QString home;
    QString version;
    QString donation;
    // Pages of help: taking in other programs' data, and picture sizes. Unless the profile names
    // them, they follow the help address (or the installed guide).
    QString importHelp;
    QString pictureSizeHelp;
};
// The addresses in force; the section WEB of the profile may set each (read only, never written).
const WebAddresses& CurrentWebAddresses();
void SetWebAddresses(const WebAddresses& addresses);

inline constexpr int kMaxSearchText = 100;
// Every UTF-8 byte as "%XX" with upper-case digits, letters and digits included.
QString PercentEncodeAll(const QString& text);
// The address to open, or nothing when the text is too long to search. (A QUrl made from it decodes
// the unreserved characters again, which addresses the same page.)
std::optional<QString> SearchAddress(SearchEngine engine, const QString& text);
