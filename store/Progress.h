// What a long whole-file operation needs from its caller besides messages: a progress bar that can
// be cancelled, and a password dialog. The program's progress window, the command-line tool and the
// tests each implement them.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

class IProgress
{
public:
    virtual ~IProgress() = default;
    // Shows the progress window with string `titleId` ("容量最適化中です", ...) and the bar at 0.
    virtual void Begin(int titleId) = 0;
    // Moves the bar to `percent` (0-100); false once the user has pressed Cancel.
    virtual bool Step(int percent) = 0;
    // Hides the window.
    virtual void End() = 0;
};

// A progress that is never shown and never cancelled.
class CNoProgress : public IProgress
{
public:
    void Begin(int) override {}
    bool Step(int) override { return true; }
    void End() override {}
};

// Turns "record n of total" into whole percents and calls Step only when the percent changes, so a
// walk over many small records does not flood the window. `scale` and `offset` map the run onto a
// part of the bar (the converter's window shows the intake from 50 to 100).
class CProgressCounter
{
public:
    CProgressCounter(IProgress& progress, uint64_t total, int scaleDivisor = 1, int offset = 0)
        : m_progress(progress), m_total(total ? total : 1), m_divisor(scaleDivisor), m_offset(offset)
    {
    }
    // Counts one item done; false when the user cancelled.
    bool Advance()
    {
        ++m_done;
        const uint64_t raw = m_done >= m_total ? 100 : m_done * 100 / m_total;
        const int percent = int(raw) / m_divisor + m_offset;
        if (percent == m_last)
            return true;
        m_last = percent;
        return m_progress.Step(percent);
    }

private:
    IProgress& m_progress;
    uint64_t m_total;
    uint64_t m_done = 0;
    int m_divisor;
    int m_offset;
    int m_last = -1;
};

// The password dialog: the text typed, or nothing when the user pressed Cancel.
class IPasswordPrompt
{
public:
    virtual ~IPasswordPrompt() = default;
    virtual std::optional<QString> AskPassword() = 0;
};
