// The store's messages and questions, shown through the program's prompts.
#pragma once

#include "app/UserPrompts.h"
#include "store/StoreUi.h"

#include <functional>

// Passes the store's messages and questions on to IUserPrompts, which is held by reference and
// must outlive this object. Two questions go to callbacks set later; until they are set, both are
// answered as if the user had declined.
class CAppStoreUi : public IStoreUi
{
public:
    explicit CAppStoreUi(IUserPrompts& prompts) : m_prompts(prompts) {}
    void SetChooseDataLocation(std::function<bool()> choose) { m_choose = std::move(choose); }
    using PassphraseAsker = std::function<std::optional<QString>(int stringId, const QStringList& args)>;
    void SetAskPassphrase(PassphraseAsker ask) { m_askPassphrase = std::move(ask); }

    void ShowMessage(int stringId, MsgIcon icon, const QStringList& args = {}) override
    {
        m_prompts.Message(stringId, icon, args);
    }
    void ShowText(const QString& text, MsgIcon icon) override { m_prompts.Text(text, icon); }
    bool AskYesNo(int stringId, MsgIcon icon, const QStringList& args = {}) override
    {
        // An answer other than Yes counts as no.
        return m_prompts.Ask(stringId, icon, false, false, args) == Answer::Yes;
    }
    // Calling an empty std::function would throw, so it is tested first and gives false.
    bool ChooseDataLocation() override { return m_choose && m_choose(); }
    std::optional<QString> AskPassphrase(int stringId, const QStringList& args = {}) override
    {
        return m_askPassphrase ? m_askPassphrase(stringId, args) : std::nullopt;
    }

private:
    IUserPrompts& m_prompts;
    std::function<bool()> m_choose;
    PassphraseAsker m_askPassphrase;
};
