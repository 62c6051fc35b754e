// What a book of the diary is made of and what making it came to; shared by the PDF book, the
// HTML folder, the window program's dialog and the command line.
#pragma once

#include "store/DiaryDate.h"

#include <QFont>
#include <QString>

class CCheckHoliday;

namespace book
{
enum class PictureSize { None, Thumbs, Full };
enum class Paper { A4, A5, B5 }; // B5 is the Japanese (JIS) B5 that Japanese stationery uses

struct BookOptions {
    QString fromKey = QStringLiteral("00000000"); // date keys, inclusive (DiaryDate::Key)
    QString toKey = QStringLiteral("99999999");
    PictureSize pictures = PictureSize::Thumbs;
    Paper paper = Paper::A4;
    bool notes = true; // month and year notes
    QString title;     // the cover's; empty: a title made of the period
    QFont bodyFont;    // for plain bodies and what a rich body does not set
    const CCheckHoliday* holidays = nullptr;
};

struct BookFigures {
    int pages = 0;    // PDF pages, or HTML files
    int entries = 0;  // days (notes not counted)
    int pictures = 0; // pictures placed
};

enum class BookStatus {
    Done,
    Nothing,       // no entry in the period
    Cancelled,     // the user cancelled; nothing was left behind
    TargetRefused, // something that is not ours stands at the target
    WriteFailed,   // a write failed; nothing was left behind
};

struct BookOutcome {
    BookStatus status = BookStatus::Done;
    BookFigures figures;
};

// Parses the command line's and settings' words: "a4", "a5", "b5"; "none", "thumbs", "full".
bool PaperFromName(const QString& name, Paper* paper);
bool PicturesFromName(const QString& name, PictureSize* size);
} // namespace book
