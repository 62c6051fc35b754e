// The data file as the store writes it: the platform file plus a guard against stray header writes.
// A write at offset 0 fails unless the guard was armed just before it; every write disarms it again,
// so only the store's own header writes can touch unit 0.
#pragma once

#include "platform/CPlatformFile.h"

class CMarluneFile : public CPlatformFile
{
public:
    void ArmGuard() { m_guardArmed = true; }
    void DisarmGuard() { m_guardArmed = false; }
    bool Write(const void* buffer, int64_t count) override;

    // Test seam: after `writes` more successful writes (or length changes), every write fails with
    // `error` until the seam is cleared with a negative count.
    void FailWritesAfter(int writes, Error error = Error::Other)
    {
        m_failAfter = writes;
        m_failError = error;
    }
    // Test seam: a full disk as the file sees it, where bytes already in the file can be written
    // again but nothing beyond `bytes` can be; UINT64_MAX clears it.
    void FailWritesBeyond(uint64_t bytes) { m_diskEnd = bytes; }
    bool SetLength(uint64_t length);
    bool Flush();
    // Counts writes and length changes, so that a copy of the file's bytes knows when it is stale.
    uint64_t Changes() const { return m_changes; }

private:
    bool InjectedFailure();

    bool m_guardArmed = false;
    uint64_t m_changes = 0;
    int m_failAfter = -1;
    uint64_t m_diskEnd = UINT64_MAX;
    Error m_failError = Error::Other;
};
