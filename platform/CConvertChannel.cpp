/*
 * Connects two processes through a POSIX shared memory block, a lock semaphore and event
 * semaphores, with names derived from a file path. One side writes a value through CLocked and
 * then signals with Set; the other consumes the signal with TryWait or Wait and reads the value
 * through CLocked. Whichever side created the objects owns them, and its Close wipes the block and
 * removes the names.
 */
#include "platform/CConvertChannel.h"

#include <QCryptographicHash>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const char* const kEventBases[CConvertChannel::EventCount] = {
    "EventforMarluneConvertProg", "EventforMarluneConvertMsg", "EventforMarluneConvertPass",
    "EventforMarluneConvertPass2", "EventforMarluneConvertCancel"};

// "/Base.<uid>.<digest of the path>": one set of names per user and intermediate file.
QString NameFor(const char* base, const QString& path)
{
    // Hashing keeps the path's slashes out of the object name and its length fixed. The path is
    // hashed exactly as given, so both sides must spell it identically to meet.
    const QByteArray digest =
        QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("/%1.%2.%3")
        .arg(QLatin1String(base))
        .arg(uint(getuid()))
        .arg(QString::fromLatin1(digest));
}

sem_t* Sem(void* p)
{
    return static_cast<sem_t*>(p);
}

// Gives an absolute time on the monotonic clock, so a wait repeated after a signal does not grow
// longer and changes to the system time do not affect it.
timespec Deadline(int milliseconds)
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    t.tv_sec += milliseconds / 1000;
    t.tv_nsec += long(milliseconds % 1000) * 1000000L;
    // The semaphore calls reject a nanosecond part of a full second or more. With 990000000 ns on
    // the clock, adding 25 ms gives 1015000000, which becomes one more second and 15000000 ns.
    if (t.tv_nsec >= 1000000000L) {
        t.tv_sec += 1;
        t.tv_nsec -= 1000000000L;
    }
    return t;
}

constexpr mode_t kUserOnly = S_IRUSR | S_IWUSR;
// A lock held longer than this belongs to a side that died inside its few instructions of copying.
constexpr int kAbandonedLockMs = 3000;
} // namespace

QString CConvertChannel::BlockName(const QString& path)
{
    return NameFor("MemforMarluneConvert", path);
}

QString CConvertChannel::LockName(const QString& path)
{
    return NameFor("MutexforMarluneConvert", path);
}

QString CConvertChannel::EventName(Event event, const QString& path)
{
    return NameFor(kEventBases[event], path);
}

// Opens without O_CREAT, so probing leaves no object behind. A single surviving name is enough for
// true.
bool CConvertChannel::AnyExists(const QString& path)
{
    const int fd = shm_open(BlockName(path).toUtf8().constData(), O_RDONLY, 0);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    QStringList sems{LockName(path)};
    for (int e = 0; e < EventCount; ++e)
        sems << EventName(Event(e), path);
    for (const QString& name : sems) {
        sem_t* s = sem_open(name.toUtf8().constData(), 0);
        if (s != SEM_FAILED) {
            sem_close(s);
            return true;
        }
    }
    return false;
}

// Unlinking removes only the names; a process that already has the objects open keeps using them
// until it closes them.
void CConvertChannel::RemoveAll(const QString& path)
{
    shm_unlink(BlockName(path).toUtf8().constData());
    sem_unlink(LockName(path).toUtf8().constData());
    for (int e = 0; e < EventCount; ++e)
        sem_unlink(EventName(Event(e), path).toUtf8().constData());
}

CConvertChannel::~CConvertChannel()
{
    Close();
}

bool CConvertChannel::Create(const QString& path)
{
    Close();
    RemoveAll(path); // left behind by a run that crashed
    return OpenAll(path, true);
}

bool CConvertChannel::Open(const QString& path)
{
    Close();
    // Joins an existing channel first. Failing that, it creates one, and this side then becomes
    // the owner whose Close removes the names.
    return OpenAll(path, false) || OpenAll(path, true);
}

bool CConvertChannel::OpenAll(const QString& path, bool create)
{
    m_path = path;
    m_owner = create;
    // O_EXCL makes creation fail on a name that already exists instead of adopting it, which is
    // why Create clears leftovers first.
    const int flags = create ? O_RDWR | O_CREAT | O_EXCL : O_RDWR;
    const int fd = shm_open(BlockName(path).toUtf8().constData(), flags, kUserOnly);
    if (fd < 0)
        return false;
    struct stat st {
    };
    // Objects of these names must be ours: another user's could read the password.
    bool ok = fstat(fd, &st) == 0 && st.st_uid == getuid() && (st.st_mode & 077) == 0;
    // A new shared memory object has size zero and must be grown before it is mapped. A joining
    // side checks the size instead, because touching mapped pages beyond the object's end would
    // raise SIGBUS.
    if (ok && create)
        ok = ftruncate(fd, sizeof(ConvertBlock)) == 0;
    else if (ok)
        ok = uint64_t(st.st_size) >= sizeof(ConvertBlock);
    void* map =
        ok ? mmap(nullptr, sizeof(ConvertBlock), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
    ::close(fd);
    if (map == MAP_FAILED) {
        if (create)
            shm_unlink(BlockName(path).toUtf8().constData());
        return false;
    }
    m_block = static_cast<ConvertBlock*>(map);
    if (create)
        std::memset(m_block, 0, sizeof(ConvertBlock));
    const int semFlags = create ? O_CREAT | O_EXCL : 0;
    // The lock starts at 1, meaning free, while the events below start at 0, meaning unset. When
    // joining, sem_open ignores the mode and the initial value.
    m_lock = sem_open(LockName(path).toUtf8().constData(), semFlags, kUserOnly, 1u);
    bool all = m_lock != SEM_FAILED;
    if (!all)
        m_lock = nullptr;
    for (int e = 0; e < EventCount && all; ++e) {
        sem_t* s = sem_open(EventName(Event(e), path).toUtf8().constData(), semFlags, kUserOnly, 0u);
        all = s != SEM_FAILED;
        m_events[e] = all ? s : nullptr;
    }
    // A partly opened channel is undone as a whole: Close releases what was opened and, when
    // creating, also removes the names.
    if (!all) {
        Close();
        return false;
    }
    return true;
}

void CConvertChannel::Close()
{
    // The wipe has to come before munmap, after which the block can no longer be reached. The
    // pointers are cleared as well, so a second Close does nothing further.
    if (m_block) {
        if (m_owner)
            explicit_bzero(m_block, sizeof(ConvertBlock)); // the password goes with the block
        munmap(m_block, sizeof(ConvertBlock));
        m_block = nullptr;
    }
    if (m_lock)
        sem_close(Sem(m_lock));
    m_lock = nullptr;
    for (void*& e : m_events) {
        if (e)
            sem_close(Sem(e));
        e = nullptr;
    }
    if (m_owner)
        RemoveAll(m_path);
    m_owner = false;
}

void CConvertChannel::Lock()
{
    if (!m_lock)
        return;
    const timespec until = Deadline(kAbandonedLockMs);
    // Only an interruption by a signal is retried, against the same deadline; a time-out ends the
    // loop and the caller goes on.
    while (sem_clockwait(Sem(m_lock), CLOCK_MONOTONIC, &until) != 0 && errno == EINTR) {
    }
    // A time-out means the holder died holding it; the block is taken over as it is.
}

void CConvertChannel::Unlock()
{
    if (!m_lock)
        return;
    int value = 0;
    // Posts only when the count is 0, so the lock never rises above 1 here even if a side that was
    // timed out releases it late. A count of 2 would let both sides in at once.
    if (sem_getvalue(Sem(m_lock), &value) == 0 && value == 0)
        sem_post(Sem(m_lock));
}

// Holds the lock for the object's lifetime, so it is best used as a temporary for one access. The
// lock is not recursive: calling Set on the same channel while a CLocked lives would wait for the
// full time-out.
CConvertChannel::CLocked::CLocked(CConvertChannel& channel) : m_channel(channel), m_block(channel.m_block)
{
    m_channel.Lock();
}

CConvertChannel::CLocked::~CLocked()
{
    m_channel.Unlock();
}

int CConvertChannel::CLocked::Progress() const
{
    return m_block ? m_block->progress : 0;
}

void CConvertChannel::CLocked::SetProgress(int percent)
{
    if (m_block)
        m_block->progress = percent;
}

QByteArray CConvertChannel::CLocked::Message() const
{
    if (!m_block)
        return QByteArray();
    // strnlen stops at the end of the array, so a message without a terminating zero is not read
    // past it.
    return QByteArray(m_block->message, qsizetype(strnlen(m_block->message, sizeof m_block->message)));
}

void CConvertChannel::CLocked::SetMessage(const QByteArray& cp932)
{
    if (!m_block)
        return;
    // One byte is kept for the terminating zero, which the memset provides; longer text is cut.
    const size_t n = std::min(size_t(cp932.size()), sizeof m_block->message - 1);
    std::memset(m_block->message, 0, sizeof m_block->message);
    std::memcpy(m_block->message, cp932.constData(), n);
}

QByteArray CConvertChannel::CLocked::TakePassword()
{
    if (!m_block)
        return QByteArray();
    // The constructor makes a deep copy, so wiping the shared bytes next leaves the returned ones
    // intact. The caller has to wipe those itself.
    QByteArray bytes(m_block->password, qsizetype(strnlen(m_block->password, sizeof m_block->password)));
    WipePassword();
    return bytes;
}

void CConvertChannel::CLocked::SetPassword(const QByteArray& cp932)
{
    if (!m_block)
        return;
    // Clearing first removes the tail of a longer earlier password and supplies the terminating
    // zero, since the copy leaves the last byte alone.
    WipePassword();
    std::memcpy(m_block->password, cp932.constData(),
                std::min(size_t(cp932.size()), sizeof m_block->password - 1));
}

void CConvertChannel::CLocked::WipePassword()
{
    if (m_block)
        explicit_bzero(m_block->password, sizeof m_block->password);
}

bool CConvertChannel::CLocked::HasPassword() const
{
    return m_block && m_block->password[0] != 0;
}

PasswordAnswer CConvertChannel::CLocked::Answer() const
{
    // The number comes from the other process, so an unknown value, like a missing block, counts
    // as cancelled.
    switch (m_block ? m_block->answer : int32_t(PasswordAnswer::Cancelled)) {
    case int32_t(PasswordAnswer::Right):
        return PasswordAnswer::Right;
    case int32_t(PasswordAnswer::WrongThrice):
        return PasswordAnswer::WrongThrice;
    default:
        return PasswordAnswer::Cancelled;
    }
}

void CConvertChannel::CLocked::SetAnswer(PasswordAnswer answer)
{
    if (m_block)
        m_block->answer = int32_t(answer);
}

// Write the data before calling this, since the other side may read it as soon as the event is
// posted. Setting an event that is still pending changes nothing, so several reports can merge
// into one and the reader sees the latest value.
void CConvertChannel::Set(Event event)
{
    sem_t* s = Sem(m_events[event]);
    if (!s)
        return;
    // Under the lock, so that two sides setting the event at once cannot both see it unset and both
    // post: an event is signalled once, never counted.
    Lock();
    int value = 0;
    if (sem_getvalue(s, &value) == 0 && value == 0)
        sem_post(s);
    Unlock();
}

// Success consumes the event, so the caller must handle it. False means it is unset or the channel
// is not open.
bool CConvertChannel::TryWait(Event event)
{
    sem_t* s = Sem(m_events[event]);
    if (!s)
        return false;
    while (sem_trywait(s) != 0)
        if (errno != EINTR)
            return false;
    return true;
}

bool CConvertChannel::Wait(Event event, int milliseconds)
{
    sem_t* s = Sem(m_events[event]);
    if (!s)
        return false;
    // The deadline is fixed once, before the loop, so interruptions do not extend the wait. As
    // with TryWait, success consumes the event.
    const timespec until = Deadline(milliseconds);
    while (sem_clockwait(s, CLOCK_MONOTONIC, &until) != 0)
        if (errno != EINTR)
            return false;
    return true;
}
