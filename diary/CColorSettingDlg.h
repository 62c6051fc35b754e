// Dialog 180 "色の設定": the colours of a day (text colour, background colour and blinking), with a
// sample that blinks as the day will. The head view's colour button, the day list and the calendar
// open it.
#pragma once

#include "store/StoreTypes.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;

class CColorSettingDlg : public QDialog
{
    Q_OBJECT
public:
    // `pickColour` runs the system colour dialog (a seam for tests); it returns an invalid colour
    // when cancelled.
    CColorSettingDlg(const EntryColours& colours, std::function<QColor(const QColor&)> pickColour,
                     QWidget* parent = nullptr);

    // Title colour, background on, background colour and blink kind; the colour-set flag is the
    // caller's.
    EntryColours Colours() const;
    // The main blink timer's phase, polled while the dialog is open (modal, the frame cannot reach
    // it); without a source the sample does not blink.
    void SetBlinkSource(std::function<bool()> phase);
    bool SamplePhaseOn() const { return m_phase; }

private:
    void UpdateSample();
    void PollPhase();

    EntryColours m_colours;
    std::function<QColor(const QColor&)> m_pick;
    QLabel* m_sample;
    QPushButton* m_background;
    QCheckBox* m_backgroundOn;
    QCheckBox* m_blinkText;
    QCheckBox* m_blinkBoth;
    std::function<bool()> m_phaseSource;
    bool m_phase = false;
    QTimer* m_phaseTimer;
};
