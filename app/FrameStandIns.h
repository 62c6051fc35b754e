// What the frame uses until the diary windows and the sidebar are registered: no entries open, and
// an empty sidebar panel.
#pragma once

#include "app/FrameHooks.h"

class CNoDiaryWindows : public IDiaryWindows
{
public:
    bool OpenDiary(const DiaryDate&, bool) override { return false; }
    int OpenCount() const override { return 0; }
    void CloseAll() override {}
    bool HandleCommand(int) override { return false; }
};

class CEmptySidebar : public ISidebar
{
public:
    CEmptySidebar();
    ~CEmptySidebar() override;
    QWidget* Widget() override { return m_widget; }
    void Rebuild() override {}
    bool HandleCommand(int) override { return false; }
    bool ExistOnly() const override { return false; }

private:
    QWidget* m_widget; // owned by the dock once placed there
};
