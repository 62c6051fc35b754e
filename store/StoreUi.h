// How the store reaches the user: messages from the string table, Yes/No questions and the data
// location dialog. The window program, the command-line tool and the tests each implement it.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

enum class MsgIcon { Warning, Information, Error };

class IStoreUi
{
public:
    virtual ~IStoreUi() = default;
    // Shows string `stringId` with its %s / %d filled from `args` in order.
    virtual void ShowMessage(int stringId, MsgIcon icon, const QStringList& args = {}) = 0;
    // Shows a text that does not come from the table (the system's text for an error).
    virtual void ShowText(const QString& text, MsgIcon icon) = 0;
    // Asks a Yes/No question; true for Yes.
    virtual bool AskYesNo(int stringId, MsgIcon icon, const QStringList& args = {}) = 0;
    // Lets the user choose another data location; true when a new location was chosen and saved.
    virtual bool ChooseDataLocation() { return false; }
    // Asks for the passphrase (or the recovery code) of a sealed file, with string `stringId` as the
    // question; nothing when the user cancelled or nobody can answer.
    virtual std::optional<QString> AskPassphrase(int stringId, const QStringList& args = {})
    {
        static_cast<void>(stringId);
        static_cast<void>(args);
        return std::nullopt;
    }
};

// Fills the %s and %d placeholders of string `stringId` with `args`, in order.
QString FormatMessage(int stringId, const QStringList& args = {});

// Drops every message and answers every question No: for callers that must stay silent.
class CSilentUi : public IStoreUi
{
public:
    void ShowMessage(int, MsgIcon, const QStringList&) override {}
    void ShowText(const QString&, MsgIcon) override {}
    bool AskYesNo(int, MsgIcon, const QStringList&) override { return false; }
};
