// Shared helpers for the whole-file operation tests: a scripted progress, checksums, a UI that keeps
// the arguments of its questions, and quick ways to fill a data file.
#pragma once

#include "store/WholeFileOps.h"
#include "store/internal/BulkRecords.h"
#include "store/internal/StoreAccess.h"
#include "tests/store/StoreTestUtil.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

// Cancels at the `cancelAtStep`-th call of Step (0 = never).
class ScriptedProgress : public IProgress
{
public:
    // The default of 0 never cancels, so one class serves both to watch a run and to stop it.
    explicit ScriptedProgress(int cancelAt = 0) : cancelAtStep(cancelAt) {}
    void Begin(int titleId) override { titles.append(titleId); }
    bool Step(int percent) override
    {
        // The percentage is stored before the answer is worked out, so the cancelling call is in
        // the list too. With cancelAtStep 2 the first call sees size 1 and returns true, the
        // second sees size 2 and returns false, as would later calls.
        percents.append(percent);
        return cancelAtStep == 0 || percents.size() < cancelAtStep;
    }
    void End() override {}
    int cancelAtStep;
    QList<int> titles, percents;
};

class ArgsUi : public RecordingUi
{
public:
    bool AskYesNo(int id, MsgIcon icon, const QStringList& args) override
    {
        // The arguments are kept first, then the base class gives the answer, so scripted answers
        // work as in RecordingUi.
        questionArgs.append(args);
        return RecordingUi::AskYesNo(id, icon, args);
    }
    QList<QStringList> questionArgs;
};

// Hands out the given passwords in order, one for each question, and returns nullopt once they are
// used up.
class FixedPassword : public IPasswordPrompt
{
public:
    explicit FixedPassword(QStringList typed) : answers(std::move(typed)) {}
    std::optional<QString> AskPassword() override
    {
        // Counted before the check for an empty list, so questions that got no password count as
        // well.
        ++asked;
        if (answers.isEmpty())
            return std::nullopt;
        return answers.takeFirst();
    }
    QStringList answers;
    int asked = 0;
};

// Hex SHA-256 of the file's bytes on disk. A file that can't be opened gives an empty array, which
// no digest of 64 characters equals.
inline QByteArray Checksum(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result().toHex();
}

inline EntryData Entry(DiaryDate d, const QString& title, const QString& body, const QString& weather = {})
{
    EntryData e;
    e.date = d;
    e.title = title;
    e.body = body;
    e.weather = weather;
    return e;
}

// Stores `bytes` as attachment `number` of the date, the way the program stores attached files.
inline bool AddAttachment(CDiaryStore& store, DiaryDate d, uint32_t number, const QString& name,
                          const QByteArray& bytes)
{
    // The times are fixed, so the record's facts don't depend on when the test runs.
    AttachmentInfo facts;
    facts.name = name;
    facts.number = int(number);
    facts.written = 1700000000;
    facts.accessed = 1700000000;
    facts.created = 1700000000;
    QByteArray record;
    // The steps run in this order and stop at the first failure: a record that couldn't be built
    // is not written, and nothing is flushed after a failed write.
    return rec::PackAttachment(d, facts, bytes, &record) == rec::Built::Ok &&
           bulk::WriteRecord(store, record) && RecordFileOf(store).Flush();
}

struct AttachmentSeen {
    uint32_t number;
    QString name;
    QByteArray data;
    bool compressed;
    // Compares all four fields, so a test can check number, name, data and compression in one
    // EXPECT_EQ.
    bool operator==(const AttachmentSeen&) const = default;
};

// The attachments of a date in file order, read back at record level.
inline QList<AttachmentSeen> Attachments(CDiaryStore& store, DiaryDate d, uint8_t type = rec::Attachment)
{
    QList<AttachmentSeen> out;
    for (const IndexEntry& e : RecordFileOf(store).Index().Entries()) {
        // Hidden records are left out along with those of other types and dates.
        if (e.type != type || e.hidden || !e.SameDate(d))
            continue;
        QByteArray record;
        if (!bulk::ReadRecord(store, e, &record))
            continue;
        const auto* h = reinterpret_cast<const uint8_t*>(record.constData());
        QByteArray data;
        rec::DecodeAttachmentData(record, &data);
        const AttachmentInfo info = rec::DecodeAttachmentHead(h, h + rec::kUnit);
        out.append({uint32_t(info.number), info.name, data, info.compressed});
    }
    return out;
}

inline QString Title(CDiaryStore& store, DiaryDate d)
{
    QString title;
    static_cast<void>(store.ReadEntryHead(d, &title, nullptr, nullptr)); // none: no title
    return title;
}

// Names are relative to the folder, each directory listed before what it holds: a folder "a" with
// "b.txt" gives "a" and "a/b.txt". Hidden files are included.
inline QStringList FilesBelow(const QString& folder)
{
    QStringList out;
    const QDir dir(folder);
    for (const QFileInfo& info : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        out << info.fileName();
        if (info.isDir())
            for (const QString& sub : FilesBelow(info.filePath()))
                out << info.fileName() + QLatin1Char('/') + sub;
    }
    return out;
}

// The state-stop hook, removed again when the test ends.
struct StopAtState {
    explicit StopAtState(FileState state)
    {
        // The hook is shared by the whole process, so only one of these can be in force at a time.
        // It answers true at the chosen state alone, and the state is captured by value.
        SetFileStateHookForTesting([state](FileState s) { return s == state; });
    }
    ~StopAtState() { SetFileStateHookForTesting({}); }
};

inline const char* StateName(FileState s)
{
    switch (s) {
    case FileState::WorkWritten:
        return "WorkWritten";
    case FileState::WorkFlushed:
        return "WorkFlushed";
    case FileState::Swapped:
        return "Swapped";
    case FileState::SourceEmptied:
        return "SourceEmptied";
    }
    // Test names are built from these strings, and GoogleTest accepts only letters, digits and
    // underscores there, so a new state needs its own case.
    return "?";
}

// An attachment record kept uncompressed whatever its name, as the older layouts wrote them.
inline QByteArray RawAttachmentRecord(DiaryDate d, uint32_t number, const QString& name,
                                      const QByteArray& bytes)
{
    // Only builds the record; the caller writes it. The size has to be filled in here because the
    // facts go straight to the encoder.
    AttachmentInfo facts;
    facts.name = name;
    facts.number = int(number);
    facts.fileSize = uint32_t(bytes.size());
    return rec::EncodeAttachment(rec::Attachment, d, facts, bytes);
}
