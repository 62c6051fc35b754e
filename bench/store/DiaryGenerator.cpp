/*
 * Builds the benchmark diary through the store's own calls and checks it before it is measured.
 * GenerateDiary walks the period day by day, saving entries, notes and sticky notes, then attaches
 * the pictures and, as its last act, leaves a marker file that makes later calls return at once.
 * One random generator with a fixed seed runs through all these steps, so adding, removing or
 * reordering a draw changes the data that follows. RequireData reopens the result with a store of
 * its own.
 */
#include "bench/store/DiaryGenerator.h"
#include "bench/BenchCheck.h"

#include "store/CDiaryStore.h"
#include "store/DataFolder.h"
#include "store/internal/RecordLayout.h"

#include <QBuffer>
#include <QDate>
#include <QFile>
#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace
{
// Adds random fragments until the drawn length, 200 to 3000 UTF-16 units, is reached, then cuts to
// exactly that length. The cut can fall inside a fragment, or between \r and \n.
QString Body(std::mt19937& rng)
{
    static const QString words[] = {QStringLiteral("今日は"),
                                    QStringLiteral("朝から雨が降っていた。"),
                                    QStringLiteral("散歩に出かけた。"),
                                    QStringLiteral("夕食は カレー。"),
                                    QStringLiteral("仕事が忙しい。"),
                                    QStringLiteral("友だちと話した。\r\n"),
                                    QStringLiteral("Meeting at 10:00. "),
                                    QStringLiteral("本を読んだ。")};
    const int length = std::uniform_int_distribution<int>(200, 3000)(rng);
    QString body;
    while (body.size() < length)
        body += words[rng() % std::size(words)];
    return body.left(length);
}

// ASCII is copied unescaped, so the body must hold no backslash or brace; the fragments in Body
// have none.
QByteArray Rtf(const QString& body)
{
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg932\\deff0{\\fonttbl{\\f0\\fnil\\fcharset128 MS UI Gothic;}}"
                     "{\\colortbl ;\\red255\\green0\\blue0;}\\viewkind4\\uc1\\pard\\lang1041\\f0\\fs20 ";
    for (QChar c : body) {
        if (c.unicode() < 0x80)
            rtf += char(c.unicode());
        else
            rtf += "\\u" + QByteArray::number(int16_t(c.unicode())) + '?';
    }
    return rtf + "\\par}";
}

// A photo-like JPEG of at most 1024 x 768 (so that attaching never shrinks it): smooth colour with
// grain, at the highest quality that keeps it near 230 KB.
QByteArray Photo(std::mt19937& rng)
{
    QImage image(1024, 768, QImage::Format_RGB32);
    const int r0 = int(rng() % 200), g0 = int(rng() % 200), b0 = int(rng() % 200);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // One grain value goes into all three channels. Red and green can wrap at 256 (199 +
            // 127 + 47 = 373 becomes 117), which puts hard edges into the gradient.
            const int grain = int(rng() % 48);
            line[x] = qRgb((r0 + x / 8 + grain) % 256, (g0 + y / 6 + grain) % 256, (b0 + grain) % 256);
        }
    }
    QByteArray best;
    // Stops at the first quality that gives at most 245760 bytes. If none does, the bytes of
    // quality 20 are returned.
    for (int quality = 95; quality >= 20; quality -= 5) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", quality);
        best = bytes;
        if (bytes.size() <= 240 * 1024)
            break;
    }
    return best;
}

// Attaches `count` pictures, one every few days, through the store as the user would.
void AttachPictures(CDiaryStore& store, const QString& folder, QDate first, QDate last, int count,
                    std::mt19937& rng)
{
    constexpr int kDistinct = 16;
    QStringList files;
    // Each QFile closes at the end of its pass, so the picture is written out before Attach is
    // given its path.
    for (int i = 0; i < kDistinct; ++i) {
        files << folder + QStringLiteral("/photo%1.jpg").arg(i);
        QFile f(files.last());
        f.open(QIODevice::WriteOnly);
        f.write(Photo(rng));
    }
    // Both ends count, so 2000 to 2019 gives 7305 days. Of 1000 pictures, number 1 lands 7 days
    // after the first day and number 999 lands 7297 days after it. With more pictures than days,
    // several share a date and take successive numbers.
    const qint64 days = first.daysTo(last) + 1;
    for (int i = 0; i < count; ++i) {
        const QDate d = first.addDays(qint64(i) * days / count);
        const DiaryDate date{d.year(), d.month(), d.day()};
        Require(store.Attach(files.at(i % kDistinct), date, store.HighestAttachmentNumber(date) + 1, nullptr,
                             false),
                "Attach");
    }
    // Removed only after the last Attach, because picture 16 uses file 0 again.
    for (const QString& file : files)
        QFile::remove(file);
}
} // namespace

GeneratedDiary GenerateDiary(const QString& folder, int firstYear, int years, int pictures)
{
    GeneratedDiary diary;
    diary.path = DataFilePath(folder);
    diary.firstYear = firstYear;
    diary.years = years;
    diary.pictures = pictures;
    const QDate first(firstYear, 1, 1), last(firstYear + years - 1, 12, 31);
    diary.dayEntries = int(first.daysTo(last)) + 1;
    // The marker records none of the arguments, so a folder must keep to one combination of years
    // and pictures.
    const QString marker = diary.path + QStringLiteral(".complete");
    if (QFile::exists(marker))
        return diary;

    CDiaryStore store;
    store.SetPath(diary.path);
    Require(store.Create(diary.path), "Create");
    Require(store.Open() == CDiaryStore::Opened, "open the diary");
    store.SetPlainTextMode(false);
    Require(store.WriteWeatherList(CDiaryStore::DefaultWeatherChoices()), "WriteWeatherList");
    std::mt19937 rng(42);
    for (QDate d = first; d <= last; d = d.addDays(1)) {
        EntryData e;
        e.date = {d.year(), d.month(), d.day()};
        e.title = QStringLiteral("%1月%2日の日記").arg(d.month()).arg(d.day());
        e.weather = CDiaryStore::DefaultWeatherChoices().at(int(rng() % 4));
        e.body = Body(rng);
        e.rtf = Rtf(e.body);
        Require(store.SaveEntry(e), "SaveEntry");
        // Day 0 makes a month note, month 0 with day 0 a year note. The year note starts as a copy
        // of January's, so both share a body.
        if (d.day() == 1) {
            EntryData month;
            month.date = {d.year(), d.month(), 0};
            month.title = QStringLiteral("月ノート");
            month.body = Body(rng);
            Require(store.SaveEntry(month), "SaveEntry");
            if (d.month() == 1) {
                EntryData year = month;
                year.date = {d.year(), 0, 0};
                year.title = QStringLiteral("年ノート");
                Require(store.SaveEntry(year), "SaveEntry");
            }
        }
        if (d.day() == 15) {
            StickyNote note;
            note.date = {d.year(), d.month(), 15};
            note.text = QStringLiteral("付");
            Require(store.WriteStickyNote(note), "WriteStickyNote");
        }
        // Some days are rewritten, which leaves free records behind like real editing does.
        if (rng() % 10 == 0) {
            e.body += QStringLiteral("追記。");
            e.rtf = Rtf(e.body);
            Require(store.SaveEntry(e), "SaveEntry");
        }
    }
    AttachPictures(store, folder, first, last, pictures, rng);
    store.Close();
    // The temporary creates an empty file and closes it at once. This comes last so that an
    // interrupted run leaves no marker and the next call generates again.
    QFile(marker).open(QIODevice::WriteOnly);
    return diary;
}

// Passes when at least half the expected number of dates is there: of 7305, 3653 are enough and
// 3652 are not. A diary that does not open or verify is reported with 0 entries.
const GeneratedDiary& RequireData(const GeneratedDiary& diary)
{
    CDiaryStore store;
    store.SetPath(diary.path);
    const bool opened = store.Open(true) == CDiaryStore::Opened && store.Verify();
    const size_t entries = opened ? store.EntryDates(QString(), QString()).size() : 0;
    if (!opened || entries * 2 < size_t(diary.dayEntries)) {
        std::fprintf(stderr,
                     "No benchmark data in %s (%zu of %d entries); remove the folder to generate it again\n",
                     qPrintable(diary.path), entries, diary.dayEntries);
        std::exit(1);
    }
    return diary;
}
