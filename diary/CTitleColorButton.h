// The head view's "色設定" button: it shows the day's colours and blinks as the day does.
#pragma once

#include "store/StoreTypes.h"

#include <QAbstractButton>

class CTitleColorButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit CTitleColorButton(QWidget* parent);
    void SetColours(const EntryColours& colours);
    void SetBlinkPhase(bool phase);
    QSize sizeHint() const override { return {60, 22}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    EntryColours m_colours;
    bool m_phase = false;
};
