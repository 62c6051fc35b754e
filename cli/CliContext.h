// What every command of marlune-cli shares: the global options, the store, the user interface on
// the terminal, and the parsing and printing helpers.
#pragma once

#include "res/MarluneStrings.h"
#include "store/CDiaryStore.h"
#include "store/StoreUi.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <memory>

// Messages go to stderr as one line; questions are answered by --yes / --no, else asked on a
// terminal, else answered No.
class CCliUi : public IStoreUi
{
public:
    enum class Answer { Ask, Yes, No };
    Answer answer = Answer::Ask;
    int lastMessage = 0;

    void ShowMessage(int stringId, MsgIcon icon, const QStringList& args = {}) override;
    void ShowText(const QString& text, MsgIcon icon) override;
    bool AskYesNo(int stringId, MsgIcon icon, const QStringList& args = {}) override;
    // The passphrase of another sealed file (a merge source): from the file `passphraseFile` names,
    // else asked on a terminal with echo off.
    std::optional<QString> AskPassphrase(int stringId, const QStringList& args = {}) override;
    QString passphraseFile;
    bool passphraseFileRead = false;
};

// Thrown by commands to end with a message and an exit code. `subject` is the value, option or
// path that was wrong; the message names it.
struct CliError {
    CliError(int id, QStringList arguments = {}, int code = 1, QString what = {})
        : stringId(id), args(std::move(arguments)), exitCode(code), subject(std::move(what))
    {
    }
    int stringId;
    QStringList args;
    int exitCode;
    QString subject;
};

// A usage error (exit code 2) about `what`.
inline CliError UsageError(const QString& what, int id = Str::CliBadArguments)
{
    return CliError{id, {}, 2, what};
}

class CCliContext
{
public:
    QString dataDir;
    QString passwordFile;
    QString command; // the command being run, for its usage on a usage error
    // Read-only opens may take the file's index from the cache of it (CDiaryStore::UseIndexCache);
    // verify walks the file whatever the cache says.
    bool indexCache = true;
    CCliUi ui;

    QString DataPath() const;
    // Opens the data file (verified, password checked); throws CliError on failure.
    CDiaryStore& OpenStore(bool readOnly = false);
    CDiaryStore* Store() { return m_store.get(); }
    void CloseStore();
    // Reads the password from --password-file, or asks on a terminal.
    QString ReadPassword(const QString& prompt);
    // The first line of `file`, or a line typed on a terminal with echo off after `prompt`.
    static QString ReadSecret(const QString& file, const QString& prompt);

private:
    std::unique_ptr<CDiaryStore> m_store;
};

// The data file key of the phrase the profile names (STORE/FILE_KEY_PHRASE), the built-in one by default.
QByteArray DataFileKey();
// Parses "YYYY-MM-DD", "YYYY-MM" (month note), "YYYY" (year note) or the eight digits "YYYYMMDD"
// ("YYYYMM00" a month note, "YYYY0000" a year note); throws CliError naming the text.
DiaryDate ParseDate(const QString& text);
// A range bound: a date as above (a month or a year as the upper bound takes all of it); empty
// stays empty.
QString ParseKey(const QString& text, bool upperBound);

// Pulls "--name value" out of args; returns the value or a null string when absent.
QString TakeOption(QStringList& args, const QString& name);
bool TakeFlag(QStringList& args, const QString& name);
// Throws when unexpected arguments remain, naming the first.
void ExpectNoMore(const QStringList& args);
// A whole number in [min, max]; a usage error naming the text otherwise.
int ParseNumber(const QString& text, int min, int max);
// A colour as "#RRGGBB", the JSON form of a colour stored as 0x00BBGGRR.
QString ColourText(uint32_t bgr);

// Output lines never carry control characters: texts from the data file may hold terminal escape
// sequences. PrintLine shows them as "\x1b"; PrintJson writes them as JSON escapes.
void PrintJson(const QJsonObject& object);
void PrintLine(const QString& line);
// `text` with every control character written as "\xHH".
QString TerminalSafe(const QString& text);
// The whole file, or standard input for "-"; throws CliError naming the file.
QByteArray ReadInput(const QString& fileOrDash);
