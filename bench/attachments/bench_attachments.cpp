// Attachment speed: attaching and extracting a 10 MB JPEG against zlib plus the cipher alone on the
// same bytes (target: at most 1.5 times), and listing one date of a diary with 2,000 picture
// attachments (target: at most 1 ms).
#include "bench/BenchCheck.h"
#include "store/CDiaryStore.h"
#include "store/FileKey.h"
#include "store/internal/Blowfish.h"
#include "store/internal/Compression.h"
#include "store/internal/StoreAccess.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace
{
// A noisy picture encoded at high quality: about 10 MB of JPEG that zlib can hardly shrink.
QByteArray BigJpeg()
{
    // 5.2 million random pixels; the fixed seed gives the same picture on every run, so timings of
    // different runs compare the same bytes.
    QImage image(2600, 2000, QImage::Format_RGB32);
    QRandomGenerator rng(7);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = rng.generate() | 0xFF000000u;
    }
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    QImageWriter w(&b, "jpeg");
    w.setQuality(100);
    w.write(image);
    return bytes;
}

// The diary and photo file shared by the attach and extract benchmarks. `dir` is declared first,
// so it is destroyed last and the folder outlives the store whose data file lies in it.
struct Bench {
    QTemporaryDir dir;
    CDiaryStore store;
    QByteArray jpeg;
    QString jpegPath;

    Bench()
    {
        const QString path = dir.path() + QStringLiteral("/Marlune42.dat");
        store.SetPath(path);
        Require(store.Create(path), "Create");
        Require(store.Open() == CDiaryStore::Opened, "open the diary");
        store.SetAutoResize(false); // the figure is for a picture stored as it is
        jpeg = BigJpeg();
        jpegPath = dir.path() + QStringLiteral("/photo.jpg");
        QFile f(jpegPath);
        // The QFile closes when the constructor ends, so the bytes are written out before a
        // benchmark attaches this path.
        f.open(QIODevice::WriteOnly);
        f.write(jpeg);
    }
};

// Built on the first call. The benchmarks call it before their timed loop, so encoding the photo
// and creating the diary stay out of the figures.
Bench& Shared()
{
    static Bench bench;
    return bench;
}

// The key is set once, when the static is made; the baselines then share the prepared cipher.
// BM_Baseline_DeflateAndEncipher makes its first call inside the loop, so that one pass also
// carries the key set-up.
Blowfish& Cipher()
{
    static Blowfish bf = [] {
        Blowfish b;
        const QByteArray key = FileKey(BuiltInKeyPhrase());
        b.SetKey(reinterpret_cast<const uint8_t*>(key.constData()), size_t(key.size()));
        return b;
    }();
    return bf;
}

void BM_Baseline_DeflateAndEncipher(benchmark::State& state)
{
    const QByteArray& jpeg = Shared().jpeg;
    for (auto _ : state) {
        QByteArray out;
        Deflate(jpeg.constData(), size_t(jpeg.size()), &out);
        // Rounds the length up to a multiple of 128 before enciphering: 1000 becomes 1127 & ~127 =
        // 1024, while 1024 stays 1024.
        out.resize((out.size() + 127) & ~127);
        Cipher().Encipher(reinterpret_cast<uint8_t*>(out.data()), size_t(out.size()));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel(std::to_string(jpeg.size()) + " bytes");
}
BENCHMARK(BM_Baseline_DeflateAndEncipher)->Unit(benchmark::kMillisecond);

void BM_AttachJpeg(benchmark::State& state)
{
    // Fetched ahead of the loop so that the shared set-up is not timed.
    Bench& b = Shared();
    const DiaryDate d{2024, 1, 1};
    for (auto _ : state) {
        if (!b.store.Attach(b.jpegPath, d, 1, nullptr, false))
            state.SkipWithError("attach failed");
        // Attaching goes to number 1 of the same day on each pass, so the attachment is deleted
        // again with the clock stopped.
        state.PauseTiming();
        Require(b.store.DeleteAttachment(d, 1), "DeleteAttachment");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AttachJpeg)->Unit(benchmark::kMillisecond);

// The reverse of the other baseline: the deflated and padded bytes are made once before the loop,
// but not enciphered. Deciphering them therefore yields no valid deflate data, yet the cipher
// still runs over the full length.
void BM_Baseline_DecipherAndInflate(benchmark::State& state)
{
    const QByteArray& jpeg = Shared().jpeg;
    QByteArray deflated;
    Deflate(jpeg.constData(), size_t(jpeg.size()), &deflated);
    // The length before padding. Inflate is given this one, so the filler up to the 128-byte
    // boundary is not passed to it.
    const qsizetype stored = deflated.size();
    deflated.resize((stored + 127) & ~127);
    for (auto _ : state) {
        // Decipher works in place, so each pass needs its own bytes. The assignment shares the
        // data and the non-const data() call then copies it, which puts that copy inside the timed
        // part.
        QByteArray work = deflated;
        Cipher().Decipher(reinterpret_cast<uint8_t*>(work.data()), size_t(work.size()));
        QByteArray out;
        Inflate(work.constData(), size_t(stored), &out, size_t(jpeg.size()));
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_Baseline_DecipherAndInflate)->Unit(benchmark::kMillisecond);

void BM_ExtractJpeg(benchmark::State& state)
{
    Bench& b = Shared();
    // A different day from the one BM_AttachJpeg fills and empties. The library may call this
    // function several times while it settles the iteration count, so the photo is attached when
    // it is not there yet.
    const DiaryDate d{2024, 1, 2};
    if (!b.store.FindAttachment(d, 1))
        Require(b.store.Attach(b.jpegPath, d, 1, nullptr, false), "Attach");
    const QString target = b.dir.path() + QStringLiteral("/extracted.jpg");
    for (auto _ : state) {
        if (!b.store.ExtractAttachment(d, 1, target, true, false))
            state.SkipWithError("extract failed");
        // The extracted file is removed untimed, so the next pass again writes a new file.
        state.PauseTiming();
        QFile::remove(target);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ExtractJpeg)->Unit(benchmark::kMillisecond);

// 2,000 pictures with thumbnails over 500 days; listing reads the heads and names of one day's
// attachments and looks up their thumbnails, as the picture pane and the command line do.
void BM_ListOneDateOf2000Pictures(benchmark::State& state)
{
    // Kept across calls, because the library may run this function more than once and building
    // 2,000 records each time would be slow. The folder is declared before the store, so the store
    // is destroyed first.
    static std::unique_ptr<QTemporaryDir> dir;
    static std::unique_ptr<CDiaryStore> store;
    const DiaryDate first{2020, 1, 1};
    if (!store) {
        dir = std::make_unique<QTemporaryDir>();
        const QString path = dir->path() + QStringLiteral("/Marlune42.dat");
        store = std::make_unique<CDiaryStore>();
        store->SetPath(path);
        Require(store->Create(path), "Create");
        Require(store->Open() == CDiaryStore::Opened, "open the diary");
        QImage small(320, 240, QImage::Format_RGB32);
        small.fill(qRgb(30, 120, 200));
        const QString png = dir->path() + QStringLiteral("/p.png");
        small.save(png, "PNG");
        Require(store->Attach(png, first, 1, nullptr, false), "Attach");
        // Spreads the copies four to a day over months of 28 days, so each date is valid; 1344 is
        // 4 x 28 x 12, one such year. For i = 1999 the day index is 499, which gives month 6, day
        // 24, year 2021 and number 4. The loop starts at 1 because the original picture already
        // holds the place of i = 0.
        for (int i = 1; i < 2000; ++i) {
            const DiaryDate d{2020, 1 + (i / 4) / 28 % 12, 1 + (i / 4) % 28};
            Require(store->CopyAttachment(first, 1, DiaryDate{2020 + i / 1344, d.month, d.day}, 1 + i % 4),
                    "CopyAttachment");
        }
    }
    // A day that the loop above filled: day index 5 x 28 + 14 = 154, so i = 616 to 619, numbers 1
    // to 4 in 2020.
    const DiaryDate date{2020, 6, 15};
    for (auto _ : state) {
        int found = 0;
        for (const AttachmentInfo& a : store->ListAttachments(date))
            found += store->FindThumbnail(date, a.number).has_value();
        // Using the count keeps the compiler from dropping the lookups as dead work.
        benchmark::DoNotOptimize(found);
    }
    state.SetLabel(std::to_string(RecordFileOf(*store).Index().Size()) + " records");
}
BENCHMARK(BM_ListOneDateOf2000Pictures)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
