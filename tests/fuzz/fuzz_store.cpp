// Feeds arbitrary data files to the store: open, verify, walk and read everything, and on a file that
// verifies, save and delete an entry. Nothing may crash, hang or read outside its buffers.
// The input is the plain form of the file; it is enciphered before the store sees it, so that the
// fuzzer mutates record heads rather than cipher text.
#include "store/CDiaryStore.h"
#include "store/FileKey.h"
#include "store/internal/Blowfish.h"
#include "store/internal/RecordLayout.h"
#include "store/internal/StoreAccess.h"

#include <QDir>
#include <QFile>
#include <cstdint>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    static const QString path = QDir::tempPath() + QStringLiteral("/fuzz-store-%1.dat").arg(getpid());
    static const QByteArray key = FileKey(BuiltInKeyPhrase());
    static Blowfish cipher = [] {
        Blowfish bf;
        bf.SetKey(reinterpret_cast<const uint8_t*>(key.constData()), size_t(key.size()));
        return bf;
    }();
    QByteArray file(reinterpret_cast<const char*>(data), qsizetype(size));
    cipher.Encipher(reinterpret_cast<uint8_t*>(file.data()), size_t(file.size()) & ~size_t(7));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(file);
    }
    CDiaryStore store;
    store.SetKey(key);
    store.SetPath(path);
    if (store.Open() != CDiaryStore::Opened)
        return 0;
    const bool valid = store.Verify();
    RecordCounts counts;
    store.CountRecords(QString(), QString(), &counts);
    for (Unit u = RecordFileOf(store).FindNext(0, true, true); u;
         u = RecordFileOf(store).FindNext(u + 1, true, true)) {
        const RecordHead h = RecordFileOf(store).ReadHeadAt(u);
        const DiaryDate d = h.Date();
        store.ReadEntryHead(d, nullptr, nullptr, nullptr);
        store.ListAttachments(d);
        store.ReadPlainBodyText(d);
        store.ReadRichBody(d);
        store.NextEntryDate(d);
        store.PreviousEntryDate(d);
    }
    store.ScanYear(2024, true);
    store.ReadStickyNotes();
    store.WeatherChoices();
    store.GetPassword();
    if (valid) {
        EntryData e;
        e.date = {2024, 1, 2};
        e.title = QStringLiteral("fuzz");
        e.body = QStringLiteral("body");
        store.SaveEntry(e);
        store.DeleteEntry(e.date, true, true);
        store.Close();
        if (store.Open() != CDiaryStore::Opened || !store.Verify())
            __builtin_trap(); // a valid file must stay valid through our own writes
    }
    store.Close();
    return 0;
}
