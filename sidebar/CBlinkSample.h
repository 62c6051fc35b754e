// The live preview of the colour dialogs: a text in its colours, blinking with the main blink
// timer's phase, which it reads from a source it polls (the dialogs are modal, so the frame cannot
// reach them).
#pragma once

#include <QColor>
#include <QWidget>
#include <functional>

class QTimer;

class CBlinkSample : public QWidget
{
    Q_OBJECT
public:
    explicit CBlinkSample(QWidget* parent = nullptr);
    void SetText(const QString& text);
    // kind: 0 none, 1 text blinks, 2 text and background blink.
    void SetLook(const QColor& text, const QColor& background, int kind);
    void SetBlinkSource(std::function<bool()> phase);
    bool PhaseOn() const { return m_phase; }
    QSize sizeHint() const override;
    // The text as the preview shows it: on one line, and elided with "…" when it is wider than the
    // preview (never cut at both ends).
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Poll();

    QString m_text;
    QColor m_textColour, m_background;
    int m_kind = 0;
    bool m_phase = false;
    std::function<bool()> m_source;
    QTimer* m_timer;
};
