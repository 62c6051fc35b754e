// The converter's side of the conversation with the diary program: progress, messages, the password
// question and the cancel request, over the shared block, lock and events.
#pragma once

#include "platform/CConvertChannel.h"

#include <QByteArray>
#include <QString>
#include <sys/types.h>

class CConverterLink
{
public:
    // `diaryProcess`: the process that started the converter; when it is gone, nobody will answer.
    CConverterLink(CConvertChannel& channel, pid_t diaryProcess);
    // Writes the text into the block and signals it; does not wait for it to be read.
    void SendMessage(const QString& text);
    void SendProgress(int percent);
    bool CancelRequested();
    // Hands the password to the diary program, which asks the user, and waits for the answer. The
    // wait ends as Cancelled when the diary program has gone away.
    PasswordAnswer AskPassword(const QByteArray& cp932);

private:
    bool DiaryProgramAlive() const;
    CConvertChannel& m_channel;
    pid_t m_diary;
};
