// What every command of marlune-cli shares: the global options, the store, the user interface on
// the terminal, and the parsing and printing helpers.
#pragma once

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
};

// Thrown by commands to end with a message and an exit code.
struct CliError {
    CliError(int id, QStringList arguments = {}, int code = 1)
        : stringId(id), args(std::move(arguments)), exitCode(code)
    {
    }
    int stringId;
    QStringList args;
    int exitCode;
};

class CCliContext
{
public:
    QString dataDir;
    QString passwordFile;
    CCliUi ui;

    QString DataPath() const;
    // Opens the data file (verified, password checked); throws CliError on failure.
    CDiaryStore& OpenStore(bool readOnly = false);
    CDiaryStore* Store() { return m_store.get(); }
    void CloseStore();
    // Reads the password from --password-file, or asks on a terminal.
    QString ReadPassword(const QString& prompt);

private:
    std::unique_ptr<CDiaryStore> m_store;
};

// The data file key of the phrase the profile names (STORE/FILE_KEY_PHRASE), the built-in one by default.
QByteArray DataFileKey();
// Parses "YYYY-MM-DD", "YYYY-MM" (month note) or "YYYY" (year note); throws CliError.
DiaryDate ParseDate(const QString& text);
// A range bound: a date as above or an eight-digit key; empty stays empty.
QString ParseKey(const QString& text, bool upperBound);

// Pulls "--name value" out of args; returns the value or a null string when absent.
QString TakeOption(QStringList& args, const QString& name);
bool TakeFlag(QStringList& args, const QString& name);
// Throws when unexpected arguments remain.
void ExpectNoMore(const QStringList& args);

// Output lines never carry control characters: texts from the data file may hold terminal escape
// sequences. PrintLine shows them as "\x1b"; PrintJson writes them as JSON escapes.
void PrintJson(const QJsonObject& object);
void PrintLine(const QString& line);
// `text` with every control character written as "\xHH".
QString TerminalSafe(const QString& text);
QByteArray ReadInput(const QString& fileOrDash);
