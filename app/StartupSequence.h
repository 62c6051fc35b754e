// The start-up sequence after the main window exists, as a small state machine: data folder and
// data file (either may send the run back to the start), the donation request when its day has
// come, the store and its password, the recovery of a cut-off command, the automatic backup, older
// data, and the finishing steps. The steps themselves are the application's (IStartupSteps); the
// order, the retries and the ways out are decided here, with the user asked through the prompt
// port and the day read from the clock port.
#pragma once

class IClock;
class IUserPrompts;

enum class StartupState {
    Attempt,       // a fresh try: the data key, the notes and the sidebar reset
    ResolveFolder, // the data folder
    CheckFile,     // the data file in it (may be replaced, restored or created)
    Donation,
    OpenStore,
    Password,
    Recover,
    Backup,
    OlderData,
    Finish,
    Started, // the program runs
    Ended,   // the program must end
};

enum class StepOutcome { Done, Retry, Fail };

class IStartupSteps
{
public:
    virtual ~IStartupSteps() = default;
    virtual void BeginAttempt() = 0;
    virtual StepOutcome FindDataFolder() = 0;
    virtual StepOutcome CheckDataFileAtStart() = 0;
    // Year × 10000 + month × 100 + day from which the donation request is shown.
    virtual int DonationDue() const = 0;
    virtual void ShowDonation() = 0;
    virtual bool OpenStore() = 0;
    virtual bool HasPassword() const = 0;
    virtual bool AskPassword() = 0;
    virtual void PasswordPassed() = 0;
    virtual bool CanWrite() const = 0;
    // False when a cut-off command could not be carried out on disk (it stays pending).
    [[nodiscard]] virtual bool RecoverStore() = 0;
    virtual bool AutomaticBackupOn() const = 0;
    virtual bool RunBackup() = 0;
    virtual void OfferOlderDataFiles() = 0;
    // False when the store could not be opened again (the user was told why): the run ends.
    [[nodiscard]] virtual bool FinishStartup() = 0;
};

class CStartupSequence
{
public:
    CStartupSequence(IStartupSteps& steps, IUserPrompts& prompts, const IClock& clock)
        : m_steps(steps), m_prompts(prompts), m_clock(clock)
    {
    }
    // Runs state `state` and returns the next one.
    StartupState Step(StartupState state);
    // From the first state to Started (true) or Ended (false).
    bool Run();

private:
    IStartupSteps& m_steps;
    IUserPrompts& m_prompts;
    const IClock& m_clock;
};
