/*
 * Puts a failure countdown, a simulated disk end and a guard on offset 0 in front of the platform
 * file's writes, resizes and flushes.
 */
#include "store/internal/CMarluneFile.h"

bool CMarluneFile::InjectedFailure()
{
    if (m_failAfter < 0)
        return false;
    // The count stays at 0: starting from 2, two calls pass and every later one fails.
    if (m_failAfter == 0) {
        SetError(m_failError, m_failError == Error::DiskFull ? 28 /* ENOSPC */ : 5 /* EIO */);
        return true;
    }
    --m_failAfter;
    return false;
}

bool CMarluneFile::Write(const void* buffer, int64_t count)
{
    ++m_changes;
    const bool guarded = m_guardArmed;
    // Disarmed before any check, so one arming covers one write, even a failing one.
    m_guardArmed = false;
    if (Position() == 0 && !guarded) {
        SetError(Error::Other);
        return false;
    }
    if (InjectedFailure())
        return false;
    if (count > 0 && Position() + uint64_t(count) > m_diskEnd) {
        SetError(Error::DiskFull, 28 /* ENOSPC */);
        return false;
    }
    return WriteRaw(buffer, count);
}

bool CMarluneFile::SetLength(uint64_t length)
{
    ++m_changes;
    if (InjectedFailure())
        return false;
    return CPlatformFile::SetLength(length);
}

bool CMarluneFile::Flush()
{
    // A flush uses up no step of the countdown.
    if (m_failAfter == 0)
        return false;
    return CPlatformFile::Flush();
}
