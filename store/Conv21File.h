// The data file of version 2.1 as the old-database converter writes it ("conv21.tmp"): the container
// of today's file (128-byte units, RecordHead chain, the same cipher and key) with the old record
// forms, code page 932 texts and nothing compressed. The intake of older data reads it as family A.
//
// Header (unit 0): type 0xFF, length 1, total units at 24 (u32), password at 28 (11 bytes of code
// page 932, NUL-padded), version bytes 2 and 1 at 39/40, "Marlune" at 41, every other byte 0.
//
// EntryHead (type 1, 1 unit)          PlainBody (type 2)
//   24 title, 40 bytes, NUL-padded      24 text length L (u32) | 28 16 zero bytes | 44 L bytes of text
//   64 title colour code (low 8 bits)   units: 1 when L <= 84, else (L - 84) / 128 + 2
//   65 weather, 20 bytes, NUL-padded
// StickyNote (type 3, 1 unit)
//   24 text, 40 bytes | 64 font face, 32 bytes | 96 width | 100 height | 104 weight (i32)
//   108 attribute (low 8 bits) | 112 text colour | 116 background | 120 y | 124 x (i32)
// Attachment (type 4)
//   24 number (u32) | 32 file size S (u32) | 40, 48, 56 three times (i64 seconds)
//   64 attribute bits | 128 name, 256 bytes, NUL-padded | 384 S bytes of the file
//   units: (S - 1) / 128 + 4, the division truncating toward zero
// Text fields are filled from the front and left unterminated when full; a cut may split a
// double-byte character, as the old program's did. Other bytes are 0.
#pragma once

#include "store/DiaryDate.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

class Blowfish;
class CPlatformFile;

struct Conv21Note {
    DiaryDate date;
    QByteArray text, face; // code page 932
    int32_t width = 0, height = 0, weight = 0;
    int attribute = 0;
    int32_t textColour = 0, background = 0, y = 0, x = 0;
};

struct Conv21Attachment {
    DiaryDate date;
    uint32_t number = 0;
    QByteArray name; // code page 932, shortened to 256 bytes by ShortenName
    int64_t times[3] = {0, 0, 0};
    int attributes = 0;
    QByteArray data; // the file's bytes; the record's size is data's length
};

// Keeps the file open for the whole conversion, and its records and free runs indexed, so that
// writing n records costs n writes rather than n walks of the chain.
class CConv21File
{
public:
    enum class Result { Ok, TooLarge, DiskFull, Failed };

    explicit CConv21File(const QByteArray& key);
    ~CConv21File();
    CConv21File(const CConv21File&) = delete;
    CConv21File& operator=(const CConv21File&) = delete;

    // Writes an empty version-2.1 file (the header unit only), replacing any file of that name.
    static bool CreateEmpty(const QString& path, const QByteArray& key);
    // Opens an existing file and indexes its chain; false when it is not a readable chain.
    bool Open(const QString& path);
    void Close();

    // The password field of the header: the first 11 bytes, NUL-padded (empty writes zeros).
    bool SetPassword(const QByteArray& cp932);
    bool HasEntryHead(const DiaryDate& date) const;
    bool HasAttachment(const DiaryDate& date, uint32_t number) const;
    // Frees every record of types 1 to 3 of the date (they become Free records of the same length).
    bool FreeDate(const DiaryDate& date);

    Result WriteEntryHead(const DiaryDate& date, const QByteArray& title, int colour,
                          const QByteArray& weather);
    Result WritePlainBody(const DiaryDate& date, const QByteArray& text);
    Result WriteStickyNote(const Conv21Note& note);
    Result WriteAttachment(const Conv21Attachment& attachment);

    uint64_t TotalUnits() const { return m_total; }

    static uint32_t BodyUnits(uint64_t textBytes);
    static uint32_t AttachmentUnits(uint64_t fileBytes);
    // Names over 256 bytes keep their extension (from the last ".") and lose bytes before it, never
    // half of a double-byte character.
    static QByteArray ShortenName(const QByteArray& cp932);
    static constexpr uint64_t kSizeLimit = 1'999'999'999;

private:
    struct Record {
        uint8_t type;
        uint32_t length;
        uint32_t number; // attachments
    };
    Result Write(QByteArray& record);
    uint64_t TakeFreeRun(uint32_t units);
    bool WriteUnits(uint64_t unit, QByteArray plain);
    bool WriteHeaderTotal();
    static uint32_t KeyOf(const DiaryDate& date);

    std::unique_ptr<Blowfish> m_cipher;
    std::unique_ptr<CPlatformFile> m_file;
    uint64_t m_total = 0;
    QByteArray m_header;                                     // plain
    std::map<uint64_t, uint32_t> m_free;                     // free records by unit: length
    std::map<uint32_t, std::map<uint64_t, Record>> m_byDate; // live records by date key
    std::set<std::pair<uint32_t, uint32_t>> m_attachments;   // (date key, number)
};
