// Merging another data file into this one, date by date, through a work copy of the data file.
#include "res/MarluneStrings.h"
#include "store/CDiaryStore.h"
#include "store/Codepage932.h"
#include "store/DataFolder.h"
#include "store/WholeFileOps.h"
#include "store/internal/BulkRecords.h"
#include "store/internal/FileSwap.h"
#include "store/internal/StoreAccess.h"

#include <QFile>
#include <QFileInfo>

#include <array>
#include <cstring>

namespace
{
constexpr const char* kWriteTestName = "$marlunetemp$";

QString SourcePath(const QString& folder)
{
    return folder + QLatin1Char('/') + QLatin1String(kDataFileName);
}

bool SameFile(const QString& a, const QString& b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

bool FolderWritable(const QString& folder)
{
    QFile probe(folder + QLatin1Char('/') + QLatin1String(kWriteTestName));
    if (!probe.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    probe.close();
    probe.remove();
    return true;
}

// The source head as a 2-unit head: a compact head's code page 932 title moves into the title unit.
QByteArray TwoUnitHead(const QByteArray& source)
{
    QByteArray head(2 * rec::kUnit, '\0');
    const qsizetype keep = std::min<qsizetype>(source.size(), head.size());
    std::memcpy(head.data(), source.constData(), size_t(keep));
    auto* h = reinterpret_cast<uint8_t*>(head.data());
    if (source.size() < 2 * rec::kUnit) {
        const QString title =
            FromCp932(QByteArray(source.constData() + rec::head::CompactTitle, rec::head::CompactTitleSize));
        std::memset(h + rec::head::CompactTitle, 0, rec::head::CompactTitleSize);
        rec::PutUtf16Field(h + rec::kUnit, title, rec::head::TitleChars);
    }
    rec::SetLength(h, 2);
    return head;
}

class CMerge
{
public:
    CMerge(CDiaryStore& target, CDiaryStore& source, IStoreUi& ui, CProgressCounter& counter)
        : m_target(target), m_source(source), m_ui(ui), m_counter(counter)
    {
    }
    BulkResult Run();

private:
    BulkResult Take(const IndexEntry& e);

    CDiaryStore& m_target;
    CDiaryStore& m_source;
    IStoreUi& m_ui;
    CProgressCounter& m_counter;
};

// Heads first, so that a date's bodies always find the head that replaced the old entry; then the
// bodies, sticky notes, attachments and last the thumbnails of the attachments just taken.
BulkResult CMerge::Run()
{
    constexpr std::array<uint8_t, 6> kPasses = {rec::EntryHead,  rec::PlainBody,  rec::RichBody,
                                                rec::StickyNote, rec::Attachment, rec::Thumbnail};
    const std::vector<IndexEntry> entries = RecordFileOf(m_source).Index().Entries();
    for (uint8_t type : kPasses) {
        for (const IndexEntry& e : entries) {
            if (e.type != type || e.hidden || e.unit == 0 || !e.Date().IsValid())
                continue;
            const BulkResult r = Take(e);
            if (r != BulkResult::Done)
                return r;
            if (!m_counter.Advance()) {
                m_ui.ShowMessage(Str::Cancelled, MsgIcon::Information);
                return BulkResult::Cancelled;
            }
        }
    }
    return BulkResult::Done;
}

BulkResult CMerge::Take(const IndexEntry& e)
{
    const DiaryDate date = e.Date();
    QByteArray record;
    bool noMemory = false;
    if (!bulk::ReadRecord(m_source, e, &record, &noMemory)) {
        m_ui.ShowMessage(noMemory ? Str::NoMemory : Str::DataInvalid, MsgIcon::Warning);
        return BulkResult::Failed;
    }
    switch (e.type) {
    case rec::EntryHead:
        // The date's heads and bodies all go, so that no body of the old entry outlives its head.
        bulk::FreeDate(m_target, date, bulk::kEntryTypes);
        record = TwoUnitHead(record);
        break;
    case rec::PlainBody:
    case rec::RichBody:
        if (RecordFileOf(m_target).FindRecord(rec::EntryHead, date) == 0) {
            m_ui.ShowMessage(Str::DataInvalid, MsgIcon::Warning);
            return BulkResult::Failed;
        }
        break;
    case rec::StickyNote:
        bulk::FreeDate(m_target, date, bulk::Bit(rec::StickyNote));
        break;
    case rec::Attachment:
        // Matched by number, whatever the names: the source's attachment n replaces ours.
        bulk::FreeAttachment(
            m_target, date,
            rec::Get32(reinterpret_cast<const uint8_t*>(record.constData()), rec::att::Number));
        break;
    default:
        break;
    }
    return bulk::WriteRecord(m_target, record) ? BulkResult::Done : BulkResult::Failed;
}
} // namespace

BulkResult MergeInto(CDiaryStore& target, const QString& sourceFolder, const MergeOptions& options,
                     IProgress& progress)
{
    IStoreUi& ui = *target.Ui();
    const QString sourcePath = SourcePath(sourceFolder);
    const QString current = options.currentDataPath.isEmpty() ? target.Path() : options.currentDataPath;
    if (SameFile(sourcePath, current) || SameFile(sourcePath, target.Path())) {
        ui.ShowMessage(Str::MergeSelf, MsgIcon::Warning);
        return BulkResult::Failed;
    }
    if (!QFileInfo(sourcePath).isFile()) {
        ui.ShowMessage(Str::MergeSourceMissing, MsgIcon::Warning);
        return BulkResult::Failed;
    }
    CDiaryStore source;
    // Read-only even when the source is to be emptied: that happens only after the merged copy has
    // become the data file, in EmptyMergeSource.
    int opened = source.OpenBeside(target, sourcePath, true);
    // A sealed source of another identity opens only with its own passphrase.
    while (opened == CDiaryStore::Locked &&
           (source.GetSealState() == CDiaryStore::SealState::NeedPassphrase ||
            source.GetSealState() == CDiaryStore::SealState::WrongPassphrase)) {
        if (source.GetSealState() == CDiaryStore::SealState::WrongPassphrase)
            ui.ShowMessage(Str::WrongPassphrase, MsgIcon::Warning);
        const std::optional<QString> secret =
            ui.AskPassphrase(Str::AskSourcePassphrase, {QFileInfo(sourcePath).fileName()});
        if (!secret || secret->isEmpty())
            return BulkResult::Cancelled;
        source.SetPassphrase(*secret);
        opened = source.Open(true);
    }
    if (opened == CDiaryStore::Locked && source.GetSealState() == CDiaryStore::SealState::KeyBlockDamaged) {
        ui.ShowMessage(Str::KeyBlockDamaged, MsgIcon::Warning);
        return BulkResult::Failed;
    }
    if (opened != CDiaryStore::Opened || !source.Verify()) {
        ui.ShowMessage(Str::DataInvalid, MsgIcon::Warning);
        return BulkResult::Failed;
    }
    if (options.deleteFromSource &&
        (CPlatformFile::IsReadOnlyFile(sourcePath) || !FolderWritable(sourceFolder))) {
        ui.ShowMessage(Str::MergeSourceReadOnly, MsgIcon::Warning);
        return BulkResult::Failed;
    }
    RecordCounts counts;
    if (!source.CountRecords(QString(), QString(), &counts)) {
        ui.ShowMessage(Str::DataInvalid, MsgIcon::Warning);
        return BulkResult::Failed;
    }
    const uint64_t total = counts.Of(RecordKind::EntryHead) + counts.Of(RecordKind::PlainBody) +
                           counts.Of(RecordKind::StickyNote) + counts.Of(RecordKind::Attachment) +
                           counts.Of(RecordKind::Thumbnail);
    if (total == 0) {
        ui.ShowMessage(Str::MergeSourceEmpty, MsgIcon::Warning);
        return BulkResult::Failed;
    }
    if (options.ask) {
        const QString attachments =
            counts.Of(RecordKind::Attachment)
                ? FormatMessage(Str::MergeAttachmentCount,
                                {bulk::WithThousands(counts.Of(RecordKind::Attachment))})
                : QString();
        if (!ui.AskYesNo(Str::AskMerge, MsgIcon::Information,
                         {bulk::WithThousands(counts.Of(RecordKind::PlainBody)), attachments}))
            return BulkResult::Cancelled;
    }
    const QString sourcePassword = source.GetPassword();
    if (!sourcePassword.isEmpty() && sourcePassword != target.GetPassword() &&
        !bulk::CheckPassword(ui, options.password, Str::MergeSourcePassword, sourcePassword))
        return BulkResult::Failed;
    if (!options.ask) {
        // The hand-over: the settings kept in the data file, and its password, come along.
        uint8_t from[rec::kUnit];
        if (!RecordFileOf(source).ReadHeader(from) || !RecordFileOf(target).PatchHeader([&](uint8_t* h) {
                std::memcpy(h + rec::hdr::PlainText, from + rec::hdr::PlainText, 7);
                if (from[rec::hdr::Password] != 0)
                    std::memcpy(h + rec::hdr::Password, from + rec::hdr::Password, rec::hdr::PasswordSize);
            })) {
            ui.ShowMessage(Str::AttachWriteFailed, MsgIcon::Warning);
            return BulkResult::Failed;
        }
    }
    progress.Begin(Str::Merging);
    CProgressCounter counter(progress, total);
    const BulkResult result = CMerge(target, source, ui, counter).Run();
    progress.End();
    return result;
}

bool EmptyMergeSource(const QString& sourceFolder, const CDiaryStore& target, IStoreUi& ui)
{
    CDiaryStore source;
    if (source.OpenBeside(target, SourcePath(sourceFolder), false) != CDiaryStore::Opened ||
        !source.Verify() || !source.DeleteAllContent()) {
        ui.ShowMessage(Str::MergeSourceReadOnly, MsgIcon::Warning);
        return false;
    }
    return true;
}

// States: work copy made; merged into (records written, flushed, closed); swapped; source emptied.
// The source is emptied last so that its entries exist somewhere at every moment.
bool MergeDataFile(CDiaryStore& store, const QString& sourceFolder, const MergeOptions& options,
                   IProgress& progress)
{
    IStoreUi& ui = *store.Ui();
    const QString dataPath = store.Path();
    fileswap::CHold hold(store, true);
    if (!hold.Held())
        return false;
    MergeOptions o = options;
    if (o.currentDataPath.isEmpty())
        o.currentDataPath = dataPath;
    const BulkResult result = fileswap::ReplaceThroughWorkCopy(
        store, [&](CDiaryStore& work) { return MergeInto(work, sourceFolder, o, progress); });
    if (result != BulkResult::Done)
        return false;
    if (options.deleteFromSource) {
        // The merge is done either way; a source that cannot be emptied says so itself.
        static_cast<void>(EmptyMergeSource(sourceFolder, store, ui));
        if (fileswap::StopAt(FileState::SourceEmptied))
            return true;
    }
    return true;
}
