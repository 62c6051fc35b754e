// The container: opening, verifying, creating the data file, allocation and the header settings.
#include "store/CDiaryStore.h"

#include "store/Codepage932.h"
#include "store/FileKey.h"
#include "store/internal/Blowfish.h"
#include "store/internal/Records.h"
#include "store/internal/StoreAccess.h"

#include <QFile>
#include <cstring>

// Gives code outside the class direct access to the record file; the reference is good only while
// the store lives.
CRecordFile& RecordFileOf(CDiaryStore& store)
{
    return *store.m_rf;
}

// A null ui falls back to m_silent, so m_ui is never null and messages need no test. m_rf is built
// from m_ui and must stay declared after it, since members are initialised in the order of
// declaration.
CDiaryStore::CDiaryStore(IStoreUi* ui)
    : m_ui(ui ? ui : &m_silent), m_key(FileKey(BuiltInKeyPhrase())), m_rf(std::make_unique<CRecordFile>(m_ui))
{
}

CDiaryStore::~CDiaryStore()
{
    Close();
}

bool CDiaryStore::Create(const QString& path)
{
    return m_rf->Create(path, m_key);
}

int CDiaryStore::Open(bool readOnly)
{
    return m_rf->Open(m_path, m_key, readOnly);
}

void CDiaryStore::UseIndexCache(bool use)
{
    m_rf->UseIndexCache(use);
}

void CDiaryStore::Close()
{
    m_rf->Close();
}

bool CDiaryStore::IsOpen() const
{
    return m_rf->IsOpen();
}

bool CDiaryStore::IsReadOnly() const
{
    return m_rf->IsReadOnlyAttribute();
}

bool CDiaryStore::CanWrite() const
{
    return m_rf->CanWrite();
}

bool CDiaryStore::Verify()
{
    return m_rf->Verify();
}

uint64_t CDiaryStore::TotalUnits() const
{
    return m_rf->Total();
}

bool CDiaryStore::Recover()
{
    return m_rf->Recover();
}

bool CDiaryStore::HasUnfinishedStep() const
{
    return m_rf->HasUnfinishedStep();
}

void CDiaryStore::SetSizeLimitForTesting(uint64_t bytes)
{
    m_rf->SetSizeLimitForTesting(bytes);
}

// Asks the class, not m_rf, so the answer is not tied to one store.
bool CDiaryStore::FileTooLarge()
{
    return CRecordFile::FileTooLarge();
}

void CDiaryStore::ResetFileTooLarge()
{
    CRecordFile::ResetFileTooLarge();
}

int CDiaryStore::OpenBeside(const CDiaryStore& other, const QString& path, bool readOnly)
{
    // Key and path must be in place before Open, which passes both on; both stay changed when it
    // fails.
    m_key = other.m_key;
    // A copy of a sealed file has its identity and opens with the same keys.
    if (other.m_rf->Keys())
        m_rf->SetKeys(other.m_rf->Keys());
    m_path = path;
    return Open(readOnly);
}

bool CDiaryStore::ReadHeaderInfo(HeaderInfo* info)
{
    uint8_t h[rec::kUnit];
    if (!m_rf->ReadHeader(h))
        return false;
    info->major = h[rec::hdr::Major];
    info->minor = h[rec::hdr::Minor];
    info->plainTextMode = h[rec::hdr::PlainText];
    return true;
}

// ---- header settings: read the header, change one field, write it back and flush ----

QString CDiaryStore::GetPassword()
{
    uint8_t h[rec::kUnit];
    if (!m_rf->ReadHeader(h))
        return QString();
    return FromCp932(
        QByteArray(reinterpret_cast<const char*>(h + rec::hdr::Password), rec::hdr::PasswordSize));
}

bool CDiaryStore::PasswordFits(const QString& password)
{
    const QByteArray bytes = ToCp932(password);
    // The trip to code page 932 and back shows up characters that did not survive it. A NUL is
    // refused because SetPassword pads the field with zeros.
    return bytes.size() <= rec::hdr::PasswordSize && !bytes.contains('\0') && FromCp932(bytes) == password;
}

void CDiaryStore::SetPassword(const QString& password)
{
    // Cuts by bytes, which can split a two-byte character, so PasswordFits is the test to make
    // beforehand.
    const QByteArray bytes = ToCp932(password).left(rec::hdr::PasswordSize);
    m_rf->ChangeHeader([&](uint8_t* h) {
        // Clears the whole field first; otherwise "xy" written over "abcdef" would leave "xycdef".
        std::memset(h + rec::hdr::Password, 0, rec::hdr::PasswordSize);
        std::memcpy(h + rec::hdr::Password, bytes.constData(), size_t(bytes.size()));
    });
    m_rf->File().Flush();
}

namespace
{
// An unreadable header gives 0, which the callers below take as off or, for the plain text mode,
// as not chosen.
uint8_t HeaderByte(CRecordFile& file, int offset)
{
    uint8_t h[rec::kUnit] = {};
    return file.ReadHeader(h) ? h[offset] : 0;
}
} // namespace

bool CDiaryStore::GetPlainTextMode()
{
    return HeaderByte(*m_rf, rec::hdr::PlainText) == 1;
}

bool CDiaryStore::PlainTextModeChosen()
{
    return HeaderByte(*m_rf, rec::hdr::PlainText) != 0;
}

void CDiaryStore::SetPlainTextMode(bool on)
{
    // Off is stored as 2 because 0 means that no choice was made; PlainTextModeChosen depends on
    // the difference.
    m_rf->ChangeHeader([on](uint8_t* h) { h[rec::hdr::PlainText] = on ? 1 : 2; });
    m_rf->File().Flush();
}

bool CDiaryStore::GetSkipEnter()
{
    return HeaderByte(*m_rf, rec::hdr::SkipEnter) == 1;
}

void CDiaryStore::SetSkipEnter(bool on)
{
    // Here 0 is simply off, so a setting never made cannot be told from one turned off.
    m_rf->ChangeHeader([on](uint8_t* h) { h[rec::hdr::SkipEnter] = on ? 1 : 0; });
    m_rf->File().Flush();
}

bool CDiaryStore::GetAutoResize()
{
    return HeaderByte(*m_rf, rec::hdr::AutoResize) == 1;
}

void CDiaryStore::SetAutoResize(bool on)
{
    m_rf->ChangeHeader([on](uint8_t* h) { h[rec::hdr::AutoResize] = on ? 1 : 0; });
    m_rf->File().Flush();
}

uint32_t CDiaryStore::GetMaxPictureSize()
{
    uint8_t h[rec::kUnit] = {};
    // 0 stands for an unreadable header as well as for a stored 0.
    return m_rf->ReadHeader(h) ? rec::Get32(h, rec::hdr::MaxPicture) : 0;
}

void CDiaryStore::SetMaxPictureSize(uint32_t pixels)
{
    m_rf->ChangeHeader([pixels](uint8_t* h) { rec::Put32(h, rec::hdr::MaxPicture, pixels); });
    m_rf->File().Flush();
}

// ---- the sealed form ----

CDiaryStore::SealState CDiaryStore::GetSealState() const
{
    // Translates the record file's own states into the public ones, NeedSecret to NeedPassphrase
    // for instance. NoMemory leaves the switch for the last return, which also catches a value
    // outside the enum.
    switch (m_rf->SealState()) {
    case CRecordFile::Seal::Normal:
        return SealState::Normal;
    case CRecordFile::Seal::Unlocked:
        return SealState::Unlocked;
    case CRecordFile::Seal::NeedSecret:
        return SealState::NeedPassphrase;
    case CRecordFile::Seal::WrongSecret:
        return SealState::WrongPassphrase;
    case CRecordFile::Seal::KeyBlockDamaged:
        return SealState::KeyBlockDamaged;
    case CRecordFile::Seal::NoMemory:
        break;
    }
    return SealState::NoMemory;
}

bool CDiaryStore::IsSealed() const
{
    return m_rf->IsSealed();
}

void CDiaryStore::SetPassphrase(const QString& passphraseOrRecoveryCode)
{
    m_rf->SetSecret(passphraseOrRecoveryCode);
}

uint64_t CDiaryStore::DamagedRecords() const
{
    return m_rf->DamagedRecords();
}

void CDiaryStore::ForgetKeys()
{
    m_rf->ForgetKeys();
}

// Reads the file by itself, without opening it as a store. The first unit is deciphered with this
// store's m_key before its magic is compared, so the answer is meaningful only for a file that
// uses the same key.
bool CDiaryStore::FileIsSealed(const QString& path) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray front = file.read(rec::kUnit);
    // A file shorter than one unit has no complete header to decipher.
    if (front.size() != rec::kUnit)
        return false;
    Blowfish cipher;
    cipher.SetKey(reinterpret_cast<const uint8_t*>(m_key.constData()), size_t(m_key.size()));
    cipher.Decipher(rec::Bytes(front), rec::kUnit);
    return std::memcmp(rec::Bytes(front) + rec::hdr::Magic, sealed::kFrontMagic,
                       sizeof sealed::kFrontMagic) == 0;
}
