#include "converter/CConverterLink.h"

#include "store/Codepage932.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace
{
// Slices of the wait for the password answer, between checks that the diary program still runs.
constexpr int kAnswerSliceMs = 250;
} // namespace

CConverterLink::CConverterLink(CConvertChannel& channel, pid_t diaryProcess)
    : m_channel(channel), m_diary(diaryProcess)
{
}

void CConverterLink::SendMessage(const QString& text)
{
    CConvertChannel::CLocked(m_channel).SetMessage(ToCp932(text));
    m_channel.Set(CConvertChannel::Message);
}

void CConverterLink::SendProgress(int percent)
{
    CConvertChannel::CLocked(m_channel).SetProgress(percent);
    m_channel.Set(CConvertChannel::Progress);
}

bool CConverterLink::CancelRequested()
{
    return m_channel.TryWait(CConvertChannel::Cancel);
}

bool CConverterLink::DiaryProgramAlive() const
{
    if (m_diary <= 1)
        return false;
    if (::kill(m_diary, 0) != 0 && errno != EPERM)
        return false;
    // A process that ended but was not yet reaped still answers kill(); its state tells.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(m_diary));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || close + 2 >= line.size() || (line[close + 2] != 'Z' && line[close + 2] != 'X');
}

PasswordAnswer CConverterLink::AskPassword(const QByteArray& cp932)
{
    CConvertChannel::CLocked(m_channel).SetPassword(cp932);
    m_channel.Set(CConvertChannel::PasswordRequest);
    bool answered = false;
    while (!(answered = m_channel.Wait(CConvertChannel::PasswordAnswered, kAnswerSliceMs)))
        if (!DiaryProgramAlive())
            break;
    // The diary program wipes the slot as it reads it; a program killed before that leaves it to
    // this side, so that the password does not outlive the exchange in shared memory.
    CConvertChannel::CLocked block(m_channel);
    block.WipePassword();
    return answered ? block.Answer() : PasswordAnswer::Cancelled;
}
