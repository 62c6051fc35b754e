// Text import: entries from text files with date names, attachments from folders with date names.
#include "res/MarluneStrings.h"
#include "store/CDiaryStore.h"
#include "store/Codepage932.h"
#include "store/PictureCodec.h"
#include "store/WholeFileOps.h"
#include "store/internal/BulkRecords.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <new>

namespace
{
constexpr const char* kTitle = "TITLE:";
constexpr const char16_t* kWeather = u"WEATHER:";
constexpr const char16_t* kWeatherWide = u"WEATHER："; // with the full-width colon

// Links are left out: what is imported is what lies in the chosen folder itself.
QFileInfoList TextFiles(const QString& folder)
{
    return QDir(folder).entryInfoList({QStringLiteral("*.txt")},
                                      QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDir::Name);
}

QFileInfoList DateFolders(const QString& folder)
{
    QFileInfoList out;
    DiaryDate d;
    for (const QFileInfo& info :
         QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name))
        if (ParseDateName(info.fileName(), &d))
            out << info;
    return out;
}

QFileInfoList FilesIn(const QString& folder)
{
    return QDir(folder).entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDir::Name);
}

bool DateOfTextFile(const QFileInfo& info, DiaryDate* d)
{
    const QString name = info.fileName();
    return name.size() > 4 && name.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive) &&
           ParseDateName(name.left(name.size() - 4), d);
}

QString Decode(const QByteArray& bytes, TextEncoding encoding)
{
    if (encoding == TextEncoding::Utf16)
        return rec::Utf16Field(reinterpret_cast<const uint8_t*>(bytes.constData()), int(bytes.size() / 2));
    return FromCp932(bytes);
}

struct ParsedText {
    QString title, weather, body;
};

ParsedText Parse(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines)
        line.remove(QLatin1Char('\r'));
    ParsedText p;
    const bool titleLine = !lines.isEmpty() && lines.at(0).startsWith(QLatin1String(kTitle));
    const bool weatherLine = lines.size() >= 2 && (lines.at(1).startsWith(QString::fromUtf16(kWeather)) ||
                                                   lines.at(1).startsWith(QString::fromUtf16(kWeatherWide)));
    if (titleLine)
        p.title = lines.at(0).mid(6);
    if (weatherLine)
        p.weather = lines.at(1).mid(8);
    // Without both header lines the whole text is the body, the title line included.
    const qsizetype first = titleLine && weatherLine ? 3 : 0;
    p.body = lines.mid(first).join(QStringLiteral("\r\n"));
    return p;
}

} // namespace

std::pair<int, int> CountImportable(const QString& folder)
{
    int texts = 0, files = 0;
    DiaryDate d;
    for (const QFileInfo& info : TextFiles(folder))
        texts += DateOfTextFile(info, &d) ? 1 : 0;
    for (const QFileInfo& dir : DateFolders(folder))
        files += int(FilesIn(dir.filePath()).size());
    return {texts, files};
}

BulkResult ImportText(CDiaryStore& store, const QString& folder, TextEncoding encoding, IProgress& progress)
{
    IStoreUi& ui = *store.Ui();
    const auto [texts, files] = CountImportable(folder);
    progress.Begin(Str::Importing);
    CProgressCounter counter(progress, uint64_t(texts + files));
    auto cancelled = [&] {
        progress.End();
        ui.ShowMessage(Str::Cancelled, MsgIcon::Information);
        return BulkResult::Cancelled;
    };

    for (const QFileInfo& info : TextFiles(folder)) {
        DiaryDate date;
        if (!DateOfTextFile(info, &date))
            continue;
        QFile f(info.filePath());
        QByteArray bytes;
        try {
            if (!f.open(QIODevice::ReadOnly))
                continue; // a file that cannot be read is skipped
            bytes = f.readAll();
            if (f.error() != QFileDevice::NoError)
                continue;
        } catch (const std::bad_alloc&) {
            progress.End();
            ui.ShowMessage(Str::NoMemory, MsgIcon::Warning);
            return BulkResult::Failed;
        }
        const ParsedText p = Parse(Decode(bytes, encoding));
        static_cast<void>(
            store.ImportEntry(date, p.body, p.title, p.weather)); // its own messages; the run goes on
        if (!counter.Advance())
            return cancelled();
    }

    for (const QFileInfo& dir : DateFolders(folder)) {
        DiaryDate date;
        if (!ParseDateName(dir.fileName(), &date))
            continue; // DateFolders lists only folders whose names parse
        for (const QFileInfo& info : FilesIn(dir.filePath())) {
            // Attached as by hand, pictures converted and given thumbnails; its own messages, and
            // the run goes on. The name the file has in the folder is all that is taken from it.
            // Attaching goes through the picture codec, which converts and decodes pictures.
            const PictureCodec* pictures = Pictures();
            if (pictures && !store.HasAttachmentNamed(date, info.fileName()))
                static_cast<void>(pictures->AttachFile(store, info.filePath(), date,
                                                       store.HighestAttachmentNumber(date) + 1, true));
            if (!counter.Advance())
                return cancelled();
        }
    }
    progress.End();
    return BulkResult::Done;
}
