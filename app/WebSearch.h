// Web searches of a selected text and the addresses of the maker's pages.
#pragma once

#include <QString>
#include <optional>

enum class SearchEngine { Google = 0, Yahoo = 1, Bing = 2 };

// Every address the program opens, kept in one place so that it can be changed without hunting.
struct WebAddresses {
    QString google = QStringLiteral("https://www.google.com/search?q=");
    QString yahoo = QStringLiteral("https://search.yahoo.co.jp/search?p=");
    QString bing = QStringLiteral("https://www.bing.com/search?q=");
    QString help = QStringLiteral("https://marlune.example.org/help/");
    QString home = QStringLiteral("https://marlune.example.org/");
    QString version = QStringLiteral("https://marlune.example.org/version?v=");
    QString donation = QStringLiteral("https://marlune.example.org/donation/");
    // Pages below the help address: taking in other programs' data, and picture sizes. Unless the
    // profile names them, they follow the help address.
    QString importHelp = help + QStringLiteral("import.html");
    QString pictureSizeHelp = help + QStringLiteral("picture-size.html");
};
// The addresses in force; the section WEB of the profile may override each (read only, never written).
const WebAddresses& CurrentWebAddresses();
void SetWebAddresses(const WebAddresses& addresses);

inline constexpr int kMaxSearchText = 100;
// Every UTF-8 byte as "%XX" with upper-case digits, letters and digits included.
QString PercentEncodeAll(const QString& text);
// The address to open, or nothing when the text is too long to search. (A QUrl made from it decodes
// the unreserved characters again, which addresses the same page.)
std::optional<QString> SearchAddress(SearchEngine engine, const QString& text);
