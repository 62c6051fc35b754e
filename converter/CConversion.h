// One conversion: the old database's System, Main, Husen and AttachedFile tables into the version-2.1
// intermediate file, row by row, with progress, cancel and the password exchange.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

class CConverterLink;

// Exit code 0 when the intermediate file holds the old diary, 1 otherwise (the reason was sent).
int RunConversion(const QString& oldPath, const QString& intermediatePath, const QByteArray& key,
                  CConverterLink& link);

// The pieces of the old rows' texts, public for the tests.
struct OldDate {
    int year = 0, month = 0, day = 0;
};
// "2004/03/15" a day, "2004/03" a month note, "2004" a year note.
OldDate ParseOldDate(const QByteArray& text);
// Leading spaces, a sign and digits, as the old program read numbers; empty or no digits give 0.
int32_t ParseOldNumber(const QByteArray& text);
struct OldFileFacts {
    uint32_t size = 0;
    int64_t times[3] = {0, 0, 0};
    int attributes = 0;
};
// The 48-character "ファイル属性": size, three times and attribute bits in fixed columns.
OldFileFacts ParseFileFacts(const QByteArray& text);
