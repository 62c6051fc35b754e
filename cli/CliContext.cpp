#include "cli/CliContext.h"

#include "res/MarluneStrings.h"
#include "store/DataFolder.h"
#include "store/FileKey.h"

#include <QDate>
#include <QFile>
#include <QJsonDocument>
#include <QSettings>
#include <QTextStream>

#include <cstdio>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace
{
bool IsControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

QStringList TerminalSafe(QStringList args)
{
    for (QString& a : args)
        a = TerminalSafe(a);
    return args;
}

QString OneLine(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text.trimmed();
}

void WriteErr(const QString& text)
{
    const QByteArray bytes = TerminalSafe(text).toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

// Constant-time comparison: the time taken does not tell how much of a guess was right.
bool SameSecret(const QString& a, const QString& b)
{
    const QByteArray x = a.toUtf8(), y = b.toUtf8();
    unsigned diff = unsigned(x.size() ^ y.size());
    const qsizetype n = std::max(x.size(), y.size());
    for (qsizetype i = 0; i < n; ++i)
        diff |= unsigned(uint8_t(i < x.size() ? x[i] : 0) ^ uint8_t(i < y.size() ? y[i] : 0));
    return diff == 0;
}
} // namespace

QString TerminalSafe(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (IsControl(c.unicode()))
            out += QStringLiteral("\\x%1").arg(int(c.unicode()), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

// The arguments are escaped before they go into the message, so that a line break inside a stored
// name shows as such instead of being folded into the one line of the message.
void CCliUi::ShowMessage(int stringId, MsgIcon, const QStringList& args)
{
    lastMessage = stringId;
    WriteErr(OneLine(FormatMessage(stringId, TerminalSafe(args))));
}

void CCliUi::ShowText(const QString& text, MsgIcon)
{
    WriteErr(OneLine(text));
}

bool CCliUi::AskYesNo(int stringId, MsgIcon, const QStringList& args)
{
    if (answer != Answer::Ask)
        return answer == Answer::Yes;
    const QString question = OneLine(FormatMessage(stringId, TerminalSafe(args)));
    if (!isatty(STDIN_FILENO)) {
        // Nobody can answer: say what was asked and that it counts as No, on one line, so that a
        // command that then does nothing does not end without a word.
        WriteErr(question + QLatin1Char(' ') + MarluneString(Str::CliAnsweredNo));
        return false;
    }
    WriteErr(question + QStringLiteral(" [y/N]"));
    char line[32] = {};
    if (!std::fgets(line, sizeof line, stdin))
        return false;
    return line[0] == 'y' || line[0] == 'Y';
}

QString CCliContext::DataPath() const
{
    return DataFilePath(dataDir);
}

QByteArray DataFileKey()
{
    const QSettings profile(QStringLiteral("Talvik"), QStringLiteral("Marlune"));
    return FileKey(KeyPhrase(profile.value(QLatin1String(kKeyPhraseSetting)).toByteArray()));
}

CDiaryStore& CCliContext::OpenStore(bool readOnly)
{
    if (m_store && m_store->IsOpen())
        return *m_store;
    if (!QFile::exists(DataPath()))
        throw CliError{Str::CliDataFileMissing, {QLatin1String(kDataFileName)}};
    m_store = std::make_unique<CDiaryStore>(&ui);
    m_store->SetKey(DataFileKey());
    m_store->SetPath(DataPath());
    m_store->UseIndexCache(indexCache);
    // A sealed file opens with its passphrase or its recovery code, from --password-file or typed.
    if (m_store->FileIsSealed(DataPath()))
        m_store->SetPassphrase(ReadPassword(MarluneString(Str::CliPassphrasePrompt)));
    switch (m_store->Open(readOnly)) {
    case CDiaryStore::Opened:
        break;
    case CDiaryStore::InUse:
        throw CliError{Str::DataInUse};
    case CDiaryStore::Locked:
        throw CliError{m_store->GetSealState() == CDiaryStore::SealState::KeyBlockDamaged
                           ? Str::KeyBlockDamaged
                           : Str::WrongPassphrase};
    default:
        throw CliError{Str::CliCannotOpen};
    }
    if (!m_store->Verify()) {
        m_store->Close();
        throw CliError{Str::DataInvalid};
    }
    const QString stored = m_store->GetPassword();
    if (!stored.isEmpty() && !SameSecret(ReadPassword(MarluneString(Str::CliPasswordPrompt)), stored)) {
        m_store->Close();
        throw CliError{Str::WrongPassword};
    }
    // A command cut off by a crash is finished by the next writing command, once the password was
    // accepted; commands that only read leave the file as it is.
    if (!readOnly && !m_store->Recover()) {
        m_store->Close();
        throw CliError{Str::RecoverFailed};
    }
    return *m_store;
}

void CCliContext::CloseStore()
{
    if (m_store)
        m_store->Close();
}

std::optional<QString> CCliUi::AskPassphrase(int stringId, const QStringList& args)
{
    if (passphraseFile.isEmpty() && !isatty(STDIN_FILENO))
        return std::nullopt;
    // A file holds one passphrase: asked again (it was wrong), the answer is a cancel, not the same
    // wrong line over and over.
    if (!passphraseFile.isEmpty() && std::exchange(passphraseFileRead, true))
        return std::nullopt;
    const QString typed =
        CCliContext::ReadSecret(passphraseFile, OneLine(FormatMessage(stringId, TerminalSafe(args))));
    if (typed.isEmpty())
        return std::nullopt;
    return typed;
}

QString CCliContext::ReadPassword(const QString& prompt)
{
    return ReadSecret(passwordFile, prompt);
}

QString CCliContext::ReadSecret(const QString& passwordFile, const QString& prompt)
{
    if (!passwordFile.isEmpty()) {
        QFile f(passwordFile);
        if (!f.open(QIODevice::ReadOnly))
            throw CliError{Str::CliCannotRead, {}, 1, passwordFile};
        // Only the first line counts, and no password is anywhere near this long: a file without
        // line breaks (a device, say) is not read to its end.
        constexpr qint64 kLongestLine = 1024;
        QString line = QString::fromUtf8(f.readLine(kLongestLine));
        while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        return line;
    }
    if (!isatty(STDIN_FILENO))
        return QString();
    WriteErr(prompt + QStringLiteral(": "));
    termios old{};
    tcgetattr(STDIN_FILENO, &old);
    termios quiet = old;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    char line[256] = {};
    const bool got = std::fgets(line, sizeof line, stdin) != nullptr;
    tcsetattr(STDIN_FILENO, TCSANOW, &old);
    WriteErr(QString());
    QString text = got ? QString::fromLocal8Bit(line) : QString();
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    return text;
}

DiaryDate ParseDate(const QString& text)
{
    DiaryDate d;
    if (!(DiaryDate::FromKey(text, &d) || DiaryDate::FromDashText(text, &d)) || !d.IsValid(1))
        throw UsageError(text, Str::CliBadDate);
    return d;
}

QString ParseKey(const QString& text, bool upperBound)
{
    if (text.isNull())
        return QString();
    const DiaryDate d = ParseDate(text);
    // A month or a year as the upper bound includes all of it.
    if (upperBound && d.month == 0 && d.day == 0)
        return QStringLiteral("%1").arg(d.year, 4, 10, QLatin1Char('0')) + QStringLiteral("9999");
    if (upperBound && d.day == 0)
        return d.Key().left(6) + QStringLiteral("99");
    return d.Key();
}

QString TakeOption(QStringList& args, const QString& name)
{
    const qsizetype i = args.indexOf(name);
    if (i < 0)
        return QString();
    if (i + 1 >= args.size())
        throw UsageError(name);
    const QString value = args.at(i + 1);
    args.remove(i, 2);
    return value.isNull() ? QStringLiteral("") : value;
}

bool TakeFlag(QStringList& args, const QString& name)
{
    return args.removeAll(name) > 0;
}

void ExpectNoMore(const QStringList& args)
{
    if (!args.isEmpty())
        throw UsageError(args.first());
}

int ParseNumber(const QString& text, int min, int max)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok || n < min || n > max)
        throw UsageError(text);
    return n;
}

QString ColourText(uint32_t bgr)
{
    const uint32_t rgb = ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
    return QStringLiteral("#%1").arg(rgb, 6, 16, QLatin1Char('0')).toUpper();
}

namespace
{
void WriteOut(const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}
} // namespace

void PrintJson(const QJsonObject& object)
{
    // The document escapes C0 controls itself; DEL and the C1 controls (a terminal may take U+009B
    // for the start of an escape sequence) are escaped here, which is still the same JSON.
    QString json = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    QString out;
    out.reserve(json.size());
    for (const QChar c : json) {
        if (IsControl(c.unicode()))
            out += QStringLiteral("\\u%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    WriteOut(out);
}

void PrintLine(const QString& line)
{
    WriteOut(TerminalSafe(line));
}

QByteArray ReadInput(const QString& fileOrDash)
{
    QFile f;
    const bool ok = fileOrDash == QStringLiteral("-")
                        ? f.open(stdin, QIODevice::ReadOnly)
                        : (f.setFileName(fileOrDash), f.open(QIODevice::ReadOnly));
    if (!ok)
        throw CliError{Str::CliCannotRead, {}, 1, fileOrDash};
    return f.readAll();
}
