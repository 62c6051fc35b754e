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
    const QByteArray bytes = ToCp932(text).left(int(sizeof(ConvertBlock::message)) - 1);
    m_channel.Lock();
    ConvertBlock* b = m_channel.Block();
    std::memset(b->message, 0, sizeof b->message);
    std::memcpy(b->message, bytes.constData(), size_t(bytes.size()));
    m_channel.Unlock();
    m_channel.Set(CConvertChannel::Message);
}

void CConverterLink::SendProgress(int percent)
{
    m_channel.Lock();
    m_channel.Block()->progress = percent;
    m_channel.Unlock();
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
    m_channel.Lock();
    ConvertBlock* b = m_channel.Block();
    std::memset(b->password, 0, sizeof b->password);
    std::memcpy(b->password, cp932.constData(), size_t(std::min<qsizetype>(cp932.size(), 15)));
    m_channel.Unlock();
    m_channel.Set(CConvertChannel::PasswordRequest);
    while (!m_channel.Wait(CConvertChannel::PasswordAnswered, kAnswerSliceMs))
        if (!DiaryProgramAlive())
            return PasswordAnswer::Cancelled;
    m_channel.Lock();
    const int32_t answer = m_channel.Block()->answer;
    m_channel.Unlock();
    switch (answer) {
    case int32_t(PasswordAnswer::Right):
        return PasswordAnswer::Right;
    case int32_t(PasswordAnswer::WrongThrice):
        return PasswordAnswer::WrongThrice;
    default:
        return PasswordAnswer::Cancelled;
    }
}
