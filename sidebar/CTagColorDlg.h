// Dialog 150 "色の設定": a sticky note's text and background colours, its blink kind and the
// period in which it blinks. The period section folds away.
#pragma once

#include "store/StoreTypes.h"

#include <QDialog>
#include <functional>

class CBlinkSample;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

class CTagColorDlg : public QDialog
{
    Q_OBJECT
public:
    // `pickColour` runs the system colour dialog (invalid colour: cancelled).
    CTagColorDlg(const StickyNote& note, std::function<QColor(const QColor&)> pickColour,
                 QWidget* parent = nullptr);

    // The note with the colours, blink kind and period chosen (unticked dates are 0/0/0).
    StickyNote Note() const;
    void SetBlinkSource(std::function<bool()> phase);
    bool PeriodShown() const;

    // Shows a message (the frame's message box by default).
    std::function<void(int stringId)> showMessage;

public Q_SLOTS:
    void accept() override;

private:
    void UpdateControls();
    void UpdateSample();
    void ShowPeriod(bool shown);
    QLineEdit* Field(int index) const { return m_fields[index]; }

    StickyNote m_note;
    std::function<QColor(const QColor&)> m_pick;
    CBlinkSample* m_sample;
    QCheckBox* m_blinkText;
    QCheckBox* m_blinkBoth;
    QPushButton* m_periodToggle;
    QGroupBox* m_period;
    QCheckBox* m_fromOn;
    QCheckBox* m_toOn;
    QLineEdit* m_fields[6]; // start year, month, day; end year, month, day
};
