// The objects the diary program and the old-database converter share while a conversion runs: one
// block of shared memory (ConvertBlock), one lock guarding it and five auto-reset events. Both sides
// open them under the same names; the names carry the user's id and a digest of the intermediate
// file's path, so that two users (or two test runs) never meet, and every object is readable and
// writable by the current user only, since the block carries the old database's password.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

// The shared block, 1048 bytes, little-endian.
//   off  size field
//     0     4 progress 0-100 (signed), written by the converter
//     4  1024 message, NUL-terminated code page 932 text, written by the converter
//  1028    16 password, NUL-terminated code page 932, zeroed before each write, by the converter
//  1044     4 password answer (signed): 0 right, 1 cancelled, 2 three wrong entries; by the diary program
struct ConvertBlock {
    int32_t progress;
    char message[1024];
    char password[16];
    int32_t answer;
};
static_assert(sizeof(ConvertBlock) == 1048, "the block's layout is shared with the converter");

enum class PasswordAnswer : int32_t { Right = 0, Cancelled = 1, WrongThrice = 2 };

class CConvertChannel
{
public:
    enum Event { Progress = 0, Message, PasswordRequest, PasswordAnswered, Cancel, EventCount };

    CConvertChannel() = default;
    ~CConvertChannel();
    CConvertChannel(const CConvertChannel&) = delete;
    CConvertChannel& operator=(const CConvertChannel&) = delete;

    // The diary program's side: removes what a crashed run left under these names, then creates the
    // objects afresh. False when they cannot be created.
    bool Create(const QString& intermediatePath);
    // The converter's side: opens the objects of the diary program; when there are none (the
    // converter was started by hand) it creates them and removes them again when it goes.
    bool Open(const QString& intermediatePath);
    // Unmaps and closes; the creator also removes the names, after wiping the block.
    void Close();
    bool IsOpen() const { return m_block != nullptr; }

    // The block, held under the lock for the guard's lifetime; its fields only through these
    // accessors. A side that died holding the lock is waited for a few seconds, then overruled.
    class CLocked
    {
    public:
        explicit CLocked(CConvertChannel& channel);
        ~CLocked();
        CLocked(const CLocked&) = delete;
        CLocked& operator=(const CLocked&) = delete;

        int Progress() const;
        void SetProgress(int percent);
        // The message as code page 932 bytes, without the NUL; a longer one is cut to fit.
        QByteArray Message() const;
        void SetMessage(const QByteArray& cp932);
        // The password's code page 932 bytes; the slot is wiped as it is read, so that it stays in
        // shared memory no longer than the exchange.
        QByteArray TakePassword();
        // At most 15 bytes are kept.
        void SetPassword(const QByteArray& cp932);
        void WipePassword();
        bool HasPassword() const;
        PasswordAnswer Answer() const;
        void SetAnswer(PasswordAnswer answer);

    private:
        CConvertChannel& m_channel;
        ConvertBlock* m_block; // null when the channel is not open: reads give nothing
    };

    // Signals an event; like an auto-reset event it stays signalled once until one wait consumes it,
    // however many sides set it meanwhile. Not while this thread holds a CLocked.
    void Set(Event event);
    // Consumes the event when it is signalled; never waits.
    bool TryWait(Event event);
    // Waits up to `milliseconds` (on the monotonic clock: a change of the wall clock neither ends
    // nor stretches the wait) for the event and consumes it.
    bool Wait(Event event, int milliseconds);

    // The names used for the intermediate file `intermediatePath` (tests check they are gone).
    static QString BlockName(const QString& intermediatePath);
    static QString EventName(Event event, const QString& intermediatePath);
    static QString LockName(const QString& intermediatePath);
    // True when any object of these names exists.
    static bool AnyExists(const QString& intermediatePath);
    // Removes every object of these names.
    static void RemoveAll(const QString& intermediatePath);

private:
    bool OpenAll(const QString& intermediatePath, bool create);
    void Lock();
    void Unlock();

    ConvertBlock* m_block = nullptr;
    void* m_lock = nullptr;
    void* m_events[EventCount] = {};
    bool m_owner = false;
    QString m_path;
};
