// Reading entries of a normal data file without Qt, for the command-line front: it answers `get` and
// `list` itself when the file's index cache stands for the file, since QtCore's own start costs more
// than the whole of such a command. It reads only through the cache (never walking the file: that is
// the store's), takes the cache only after the store's own checks, and says false to anything that
// is not the plain case (a sealed file, a password, the compact entry head, a record that does not
// read cleanly): the caller then leaves the command to the store. It never writes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class CQuickReader
{
public:
    enum class Kind : uint8_t { Other, EntryHead, PlainBody, RichBody };
    struct Record {
        uint64_t unit = 0;
        uint32_t length = 0;
        int year = 0, month = 0, day = 0;
        Kind kind = Kind::Other;
        bool hidden = false; // held by a step: the store leaves it out of every search
    };
    // An entry head's fields; texts in UTF-16, as stored.
    struct Head {
        std::u16string title, weather;
        uint32_t titleColour = 0, backgroundColour = 0; // 0x00BBGGRR
        bool backgroundSet = false, coloursSet = false;
        uint8_t blink = 0;
    };

    CQuickReader();
    ~CQuickReader();

    // Opens and locks the data file at `path` as the store does, enciphered with `key`; false when it
    // cannot, or when it is sealed or has a password.
    bool Open(const std::string& path, const std::string& key);
    // Gives every record of the file to `take`, in file order, from the index cache at `cachePath`;
    // false (having given some or none) when the cache does not stand for the file or the file is one
    // the store finds invalid.
    bool WalkIndexCache(const std::string& cachePath, const std::function<void(const Record&)>& take);
    // The entry head of `r`; false for the compact form (its title is code page 932) or a failed read.
    bool ReadHead(const Record& r, Head* head);
    // The plain body's text, read whole, up to its NUL; false when it does not read cleanly.
    bool ReadPlainBody(const Record& r, std::u16string* text);
    // The length the plain body's head declares, in UTF-16 units; nothing when it does not say.
    std::optional<uint32_t> DeclaredBodyLength(const Record& r);

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};
