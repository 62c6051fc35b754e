/*
 * Carries out one start-up state per call of Step, which returns the state to run next; Run
 * repeats this until Started or Ended. The states share no data here beyond that returned value.
 * Recovery, the backup and the offer of older data are passed over when CanWrite() is false, and
 * the sequence still goes on.
 */
#include "app/StartupSequence.h"

#include "app/Clock.h"
#include "app/UserPrompts.h"
#include "res/MarluneStrings.h"

namespace
{
// Puts a date into the form DonationDue() uses, where a later date is a larger number: 9 March
// 2024 gives 20240309.
int DateNumber(const QDate& d)
{
    return d.year() * 10000 + d.month() * 100 + d.day();
}
} // namespace

StartupState CStartupSequence::Step(StartupState state)
{
    using S = StartupState;
    switch (state) {
    case S::Attempt:
        m_steps.BeginAttempt();
        return S::ResolveFolder;
    case S::ResolveFolder:
        switch (m_steps.FindDataFolder()) {
        case StepOutcome::Done:
            return S::CheckFile;
        case StepOutcome::Retry:
            // A retry goes back to Attempt, not to this state, so that BeginAttempt runs again
            // before the folder is looked for.
            return S::Attempt;
        case StepOutcome::Fail:
            return S::Ended;
        }
        return S::Ended;
    case S::CheckFile:
        switch (m_steps.CheckDataFileAtStart()) {
        case StepOutcome::Done:
            return S::Donation;
        case StepOutcome::Retry:
            return S::Attempt;
        case StepOutcome::Fail:
            return S::Ended;
        }
        return S::Ended;
    case S::Donation:
        if (DateNumber(m_clock.Now().date()) >= m_steps.DonationDue())
            m_steps.ShowDonation();
        return S::OpenStore;
    case S::OpenStore:
        return m_steps.OpenStore() ? S::Password : S::Ended;
    case S::Password:
        if (m_steps.HasPassword() && !m_steps.AskPassword())
            return S::Ended;
        // Also reached when the store has no password.
        m_steps.PasswordPassed();
        return S::Recover;
    case S::Recover:
        // A command cut off by a crash is finished only once the password was accepted.
        // Not carried out, it stays pending and the next change tries again; the diary reads as if
        // it were done, so the run goes on.
        if (m_steps.CanWrite() && !m_steps.RecoverStore())
            m_prompts.Message(Str::RecoverFailed, MsgIcon::Warning);
        return S::Backup;
    case S::Backup:
        // The operands run in order: no backup is tried when it is off or writing is impossible,
        // and the question comes only after a failed one. Any answer but Yes ends the run.
        if (m_steps.AutomaticBackupOn() && m_steps.CanWrite() && !m_steps.RunBackup() &&
            m_prompts.Ask(Str::AutoBackupFailed, MsgIcon::Warning) != Answer::Yes)
            return S::Ended;
        return S::OlderData;
    case S::OlderData:
        if (m_steps.CanWrite())
            m_steps.OfferOlderDataFiles();
        return S::Finish;
    case S::Finish:
        return m_steps.FinishStartup() ? S::Started : S::Ended;
    case S::Started:
    case S::Ended:
        return state;
    }
    return S::Ended;
}

bool CStartupSequence::Run()
{
    StartupState state = StartupState::Attempt;
    while (state != StartupState::Started && state != StartupState::Ended)
        state = Step(state);
    return state == StartupState::Started;
}
