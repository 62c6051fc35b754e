// "色の設定": the colours of a day (text colour, background colour and blinking), with a sample.
// The head view's colour button opens it; the day list and the calendar can use it too.
#pragma once

#include "store/StoreTypes.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;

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

private:
    void UpdateSample();

    EntryColours m_colours;
    std::function<QColor(const QColor&)> m_pick;
    QLabel* m_sample;
    QPushButton* m_background;
    QCheckBox* m_backgroundOn;
    QCheckBox* m_blinkText;
    QCheckBox* m_blinkBoth;
};
