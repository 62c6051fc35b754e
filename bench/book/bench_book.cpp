// A year as a book: 365 entries with 300 photos (1600 x 1200 JPEGs) made into a PDF, against the
// work it cannot avoid, measured in the same run: printing the same bodies one by one (each on its
// own PDF, as the print command does) plus decoding every picture once. Target: the book within
// 1.5 times that. Peak memory (VmHWM, reset before each run) is reported for a third of the year and
// for the whole year: it must not grow with the number of pictures.
#include "bench/BenchCheck.h"
#include "book/PdfBook.h"
#include "platform/JapaneseFaces.h"
#include "print/BodyPrinter.h"
#include "store/CDiaryStore.h"
#include "store/DataFolder.h"
#include "store/Progress.h"

#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextDocument>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace
{
using Clock = std::chrono::steady_clock;
constexpr int kEntries = 365, kPhotos = 300;

// Smooth gradients shifted by the seed, so the six pictures differ from each other but are the
// same on every run.
QImage Photo(int seed)
{
    QImage image(1600, 1200, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb((x / 7 + seed * 40) & 255, (y / 5 + seed * 13) & 255, ((x ^ y) / 3 + seed) & 255);
    }
    return image;
}

// The generated diary, written once into a temporary folder that lives until the program ends. It
// keeps the path and not an open store; the benchmark opens its own.
struct Year {
    QTemporaryDir dir;
    QString path;
    Year()
    {
        path = DataFilePath(dir.path());
        CDiaryStore store;
        store.SetPath(path);
        // A failure here leaves the year without entries; OpenOrDie notices by counting them and
        // ends the program.
        if (!store.Create(path) || store.Open() != CDiaryStore::Opened)
            return;
        QStringList photos;
        for (int i = 0; i < 6; ++i) {
            photos << dir.path() + QStringLiteral("/photo%1.jpg").arg(i);
            Photo(i).save(photos.back(), "JPG", 85);
        }
        const QString sentence = QStringLiteral(
            "今日は朝から雨が降っていた。駅まで歩いて「おはよう」と言われ、少しうれしかった（本当に）。");
        // 2015 is not a leap year, so 365 entries run from 1 January to 31 December.
        QDate d(2015, 1, 1);
        for (int i = 0; i < kEntries; ++i, d = d.addDays(1)) {
            EntryData e;
            e.date = {d.year(), d.month(), d.day()};
            e.title = QStringLiteral("%1月%2日の日記").arg(d.month()).arg(d.day());
            e.weather = QStringLiteral("晴れ");
            // Bodies run from 4 sentences (i = 0) to 23 (i = 19), with a line break after every
            // third one, so that short and long entries alternate through the year.
            for (int s = 0; s < 4 + i % 20; ++s)
                e.body += sentence + (s % 3 == 2 ? QStringLiteral("\r\n") : QString());
            Require(store.SaveEntry(e), "SaveEntry");
            // Spreads the photos evenly: a day gets one when the integer quotient steps up. Day 0
            // has 0 and 300 / 365 = 0, so none; day 1 has 0 and 600 / 365 = 1, so one. The
            // quotient ends at 300 after the last day, which makes exactly kPhotos.
            if (i * kPhotos / kEntries != (i + 1) * kPhotos / kEntries)
                Require(store.Attach(photos[i % 6], e.date, 1, nullptr, false), "Attach");
        }
        store.Close();
    }
};

Year& TheYear()
{
    static Year year;
    return year;
}

// Finds the peak resident size of this process in kB. The number is read from after the six
// characters of "VmHWM:"; strtol skips the blanks and stops at the unit. Returns -1 when there is
// no such line.
long PeakKb()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// Writing 5 makes the kernel set the peak back to the current resident size, not to zero, so later
// peaks include what was already resident. The temporary stream is closed at the end of the
// statement, so the reset has happened on return.
void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

void OpenOrDie(CDiaryStore& store)
{
    // The first call of TheYear() builds the diary here, before any clock is running.
    store.SetPath(TheYear().path);
    if (store.Open(true) != CDiaryStore::Opened || store.EntryDates({}, {}).size() != size_t(kEntries)) {
        std::fprintf(stderr, "bench_book: the generated year is missing\n");
        std::exit(1);
    }
}

// Used for the baseline and the book alike, so both lay out the same text in the same face and
// size.
QFont BodyFont()
{
    QFont f(InstalledFace(QStringLiteral("ＭＳ Ｐゴシック")));
    f.setPointSizeF(11);
    return f;
}

// The unavoidable work: each body printed alone, each picture decoded once.
double Baseline(CDiaryStore& store, int* pictures)
{
    // The clock covers reading from the store as well as printing and decoding, since making the
    // book also has to read the bodies and pictures.
    const auto start = Clock::now();
    *pictures = 0;
    for (const DiaryDate& date : store.EntryDates({}, {})) {
        QTextDocument body;
        body.setDefaultFont(BodyFont());
        body.setPlainText(store.ReadPlainBodyText(date));
        // Each PDF is made in memory and dropped, so the baseline pays for no output file.
        QBuffer bytes;
        bytes.open(QIODevice::WriteOnly);
        QPdfWriter writer(&bytes);
        writer.setPageSize(QPageSize(QPageSize::A4));
        print::PrintBody(body, writer);
        for (const AttachmentInfo& a : store.ListAttachments(date)) {
            QByteArray data;
            Require(store.ReadAttachmentData(a.record, &data), "ReadAttachmentData");
            QBuffer buffer(&data);
            QImageReader reader(&buffer);
            // Applies the orientation stored in the picture as part of the decoding.
            reader.setAutoTransform(true);
            *pictures += reader.read().isNull() ? 0 : 1;
        }
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// One pass times the baseline, makes a book of the first four months for its memory peak, then
// times the book of the whole year. The range argument is a PictureSize.
void BM_YearAsBook(benchmark::State& state)
{
    CDiaryStore store;
    OpenOrDie(store);
    const auto size = book::PictureSize(state.range(0));
    const QString out = TheYear().dir.path() + QStringLiteral("/book.pdf");
    for (auto _ : state) {
        int decoded = 0;
        const double base = Baseline(store, &decoded);
        // Pictures that failed to decode would make the baseline too short and the ratio
        // meaningless, so the program ends instead.
        if (decoded != kPhotos) {
            state.SkipWithError("the photos did not decode");
            std::exit(1);
        }
        book::BookOptions options;
        options.pictures = size;
        options.bodyFont = BodyFont();
        CNoProgress progress;
        // A third of the year first: the peak must not grow with three times the pictures.
        options.toKey = QStringLiteral("20150430");
        // The range up to 30 April holds 120 entries and 120 x 300 / 365 = 98 photos, about a
        // third of each total.
        ResetPeak();
        book::WritePdfBook(store, options, out, progress);
        const long thirdPeak = PeakKb();
        // Sorts after every date key of the year, so the book takes in all entries.
        options.toKey = QStringLiteral("99999999");
        // Reset again, or the peak of the shorter book would count towards the whole year's.
        ResetPeak();
        const auto start = Clock::now();
        const book::BookOutcome r = book::WritePdfBook(store, options, out, progress);
        const double bookSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        const long yearPeak = PeakKb();
        // A book with entries left out would look fast, so the count must match as well as the
        // status.
        if (r.status != book::BookStatus::Done || r.figures.entries != kEntries) {
            state.SkipWithError("no book");
            std::exit(1);
        }
        // Reports the whole-year book alone as the iteration time; the baseline and the four-month
        // book are left out of it.
        state.SetIterationTime(bookSeconds);
        state.counters["baseline_s"] = base;
        state.counters["book_s"] = bookSeconds;
        state.counters["ratio"] = bookSeconds / base; // target <= 1.5
        state.counters["pages"] = r.figures.pages;
        state.counters["pictures"] = r.figures.pictures;
        state.counters["peak_MB_4months"] = double(thirdPeak) / 1024;
        // PeakKb gives kB, so dividing by 1024 yields MB.
        state.counters["peak_MB_year"] = double(yearPeak) / 1024;
        state.counters["pdf_MB"] = double(QFile(out).size()) / (1 << 20);
    }
}
// Runs once for each of the two picture sizes. A single iteration is enough work, as it holds the
// baseline and two books.
BENCHMARK(BM_YearAsBook)
    ->Arg(int(book::PictureSize::Thumbs))
    ->Arg(int(book::PictureSize::Full))
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
} // namespace

// Written out in place of BENCHMARK_MAIN because fonts and text layout need a QGuiApplication
// alive while the benchmarks run.
int main(int argc, char** argv)
{
    // Must come before the QGuiApplication, which picks its platform plugin when constructed;
    // offscreen lets the program run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Done before the benchmarks start, since BodyFont looks up an installed face by a Japanese
    // font name.
    InstallJapaneseFaceSubstitutes();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
