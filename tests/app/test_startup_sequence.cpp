// The start-up sequence as a state machine, without a window: scripted steps, a fixed clock and
// scripted answers decide the order of the steps, the retries and the ways out.
#include "app/StartupSequence.h"
#include "res/MarluneStrings.h"
#include "tests/app/AppTestSupport.h"

#include <QStringList>
#include <deque>
#include <gtest/gtest.h>

namespace
{
// Runs CStartupSequence against a fake IStartupSteps that logs a word for each acting call, so a
// whole run can be compared as one space-joined string. The pure queries, such as CanWrite or
// DonationDue, answer from plain fields and leave no word, so their order is not pinned. The case
// table feeds one parameterised test, which copies a case into the fake, runs the sequence and
// compares the result, the log and the questions asked. The field defaults describe a start that
// succeeds, so a test sets only what it varies.
class ScriptedSteps : public IStartupSteps
{
public:
    QStringList log;
    std::deque<StepOutcome> folder, file; // Done once the script is used up
    // The due day itself counts: the case dated 1 January 2025 shows the donation, the ones dated
    // 1 June 2024 do not.
    int donationDue = 20250101;
    bool open = true, password = false, passwordOk = true, writable = true, backupOn = false, backupOk = true;
    bool recoverOk = true, finishOk = true;

    void BeginAttempt() override { log << QStringLiteral("attempt"); }
    StepOutcome FindDataFolder() override { return Next(folder, "folder"); }
    StepOutcome CheckDataFileAtStart() override { return Next(file, "file"); }
    int DonationDue() const override { return donationDue; }
    void ShowDonation() override { log << QStringLiteral("donation"); }
    bool OpenStore() override
    {
        log << QStringLiteral("open");
        return open;
    }
    bool HasPassword() const override { return password; }
    bool AskPassword() override
    {
        log << QStringLiteral("password");
        return passwordOk;
    }
    void PasswordPassed() override { log << QStringLiteral("passed"); }
    bool CanWrite() const override { return writable; }
    bool RecoverStore() override
    {
        log << QStringLiteral("recover");
        return recoverOk;
    }
    bool AutomaticBackupOn() const override { return backupOn; }
    bool RunBackup() override
    {
        log << QStringLiteral("backup");
        return backupOk;
    }
    void OfferOlderDataFiles() override { log << QStringLiteral("older"); }
    // The word is logged even when the answer is false, so a failed finish shows in the result of
    // Run and not in the log.
    bool FinishStartup() override
    {
        log << QStringLiteral("finish");
        return finishOk;
    }

private:
    // Takes the script by reference and uses up one outcome per call. With {Retry, Retry} the
    // first two calls return Retry and the third finds the script empty and returns Done, which
    // ends the retries.
    StepOutcome Next(std::deque<StepOutcome>& script, const char* name)
    {
        log << QString::fromLatin1(name);
        if (script.empty())
            return StepOutcome::Done;
        // Copied before the pop, because pop_front destroys the element that front refers to.
        const StepOutcome o = script.front();
        script.pop_front();
        return o;
    }
};

using O = StepOutcome;

// The rows fill this by position. The six flags stand side by side, so a swapped pair still
// compiles and only changes what the case tests; new fields need a value at the same place in
// every row.
struct Case {
    const char* name;
    std::deque<O> folder, file;
    QDate today;
    bool open, password, passwordOk, writable, backupOn, backupOk;
    // Queued in every case, but a question is asked only where the backup fails; elsewhere it
    // stays unused and questions is empty.
    Answer backupAnswer;
    bool started;
    const char* trace;
    QList<int> questions;
};

// A retry goes back to "attempt", not to the step that asked for it: two retries from the file
// check make the folder step run three times. "no folder" and "no file" are dated after the
// donation day, so their short traces also show that the donation comes after both checks. The
// read-only row has the backup switched on, to show that a store that cannot be written skips it
// all the same.
const Case kCases[] = {
    {"plain",
     {},
     {},
     {2024, 6, 1},
     true,
     false,
     true,
     true,
     false,
     true,
     Answer::No,
     true,
     "attempt folder file open passed recover older finish",
     {}},
    {"donation day reached",
     {},
     {},
     {2025, 1, 1},
     true,
     false,
     true,
     true,
     false,
     true,
     Answer::No,
     true,
     "attempt folder file donation open passed recover older finish",
     {}},
    {"folder chosen again",
     {O::Retry},
     {},
     {2024, 6, 1},
     true,
     false,
     true,
     true,
     false,
     true,
     Answer::No,
     true,
     "attempt folder attempt folder file open passed recover older finish",
     {}},
    {"file replaced",
     {},
     {O::Retry, O::Retry},
     {2024, 6, 1},
     true,
     false,
     true,
     true,
     false,
     true,
     Answer::No,
     true,
     "attempt folder file attempt folder file attempt folder file open passed recover older finish",
     {}},
    {"no folder",
     {O::Fail},
     {},
     {2025, 6, 1},
     true,
     false,
     true,
     true,
     false,
     true,
     Answer::No,
     false,
     "attempt folder",
     {}},
    {"no file",
     {},
     {O::Fail},
     {2025, 6, 1},
     true,
     false,
     true,
     true,
     false,
     true,
     Answer::No,
     false,
     "attempt folder file",
     {}},
    {"store does not open",
     {},
     {},
     {2024, 6, 1},
     false,
     false,
     true,
     true,
     false,
     true,
     Answer::No,
     false,
     "attempt folder file open",
     {}},
    {"password given",
     {},
     {},
     {2024, 6, 1},
     true,
     true,
     true,
     true,
     false,
     true,
     Answer::No,
     true,
     "attempt folder file open password passed recover older finish",
     {}},
    {"password refused",
     {},
     {},
     {2024, 6, 1},
     true,
     true,
     false,
     true,
     true,
     true,
     Answer::No,
     false,
     "attempt folder file open password",
     {}},
    {"read-only: no recovery, backup or older data",
     {},
     {},
     {2024, 6, 1},
     true,
     false,
     true,
     false,
     true,
     true,
     Answer::No,
     true,
     "attempt folder file open passed finish",
     {}},
    {"backup",
     {},
     {},
     {2024, 6, 1},
     true,
     false,
     true,
     true,
     true,
     true,
     Answer::No,
     true,
     "attempt folder file open passed recover backup older finish",
     {}},
    {"backup failed, go on",
     {},
     {},
     {2024, 6, 1},
     true,
     false,
     true,
     true,
     true,
     false,
     Answer::Yes,
     true,
     "attempt folder file open passed recover backup older finish",
     {Str::AutoBackupFailed}},
    {"backup failed, end",
     {},
     {},
     {2024, 6, 1},
     true,
     false,
     true,
     true,
     true,
     false,
     Answer::No,
     false,
     "attempt folder file open passed recover backup",
     {Str::AutoBackupFailed}},
};

class StartupSequence : public ::testing::TestWithParam<Case>
{
};

TEST_P(StartupSequence, RunsTheStepsInOrder)
{
    const Case& c = GetParam();
    ScriptedSteps steps;
    // Copies, since the fake pops outcomes off its queues while the table is const and shared.
    steps.folder = c.folder;
    steps.file = c.file;
    steps.open = c.open;
    steps.password = c.password;
    steps.passwordOk = c.passwordOk;
    steps.writable = c.writable;
    steps.backupOn = c.backupOn;
    steps.backupOk = c.backupOk;
    ScriptedPrompts prompts;
    prompts.answers = {c.backupAnswer};
    FixedClock clock(QDateTime(c.today, QTime(9, 0)));
    // Run happens inside this check, so it must come before the two that read the log and the
    // questions. The name is added because the test itself is identified only by its index.
    EXPECT_EQ(CStartupSequence(steps, prompts, clock).Run(), c.started) << c.name;
    EXPECT_EQ(steps.log.join(u' '), QString::fromLatin1(c.trace)) << c.name;
    EXPECT_EQ(prompts.questions, c.questions) << c.name;
}

// Without a name generator the tests are numbered by row, so a row put in the middle shifts the
// numbers of those after it.
INSTANTIATE_TEST_SUITE_P(All, StartupSequence, ::testing::ValuesIn(kCases));

// A cut-off command that cannot be carried out is told and the run goes on; a store that cannot be
// opened again for the window ends the run instead of showing a diary that reads nothing.
TEST(StartupSequenceStates, RecoveryAndFinishFailures)
{
    struct {
        bool recoverOk, finishOk, started;
        QList<int> messages;
    } const cases[] = {
        {false, true, true, {Str::RecoverFailed}},
        {true, false, false, {}},
        {true, true, true, {}},
    };
    for (const auto& c : cases) {
        ScriptedSteps steps;
        steps.recoverOk = c.recoverOk;
        steps.finishOk = c.finishOk;
        ScriptedPrompts prompts;
        FixedClock clock(QDateTime(QDate(2024, 6, 1), QTime(9, 0)));
        EXPECT_EQ(CStartupSequence(steps, prompts, clock).Run(), c.started);
        // The same trace fits all three cases: a failed recovery does not skip the older data
        // files, and finish is the last step, so its failure leaves nothing out.
        EXPECT_EQ(steps.log.join(u' '),
                  QStringLiteral("attempt folder file open passed recover older finish"));
        EXPECT_EQ(prompts.messages, c.messages);
    }
}

TEST(StartupSequenceStates, EndStatesStay)
{
    ScriptedSteps steps;
    ScriptedPrompts prompts;
    FixedClock clock(QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
    CStartupSequence sequence(steps, prompts, clock);
    EXPECT_EQ(sequence.Step(StartupState::Started), StartupState::Started);
    EXPECT_EQ(sequence.Step(StartupState::Ended), StartupState::Ended);
    // Stepping from an end state must not call a logged step again, besides returning the same
    // state.
    EXPECT_TRUE(steps.log.isEmpty());
}
} // namespace
