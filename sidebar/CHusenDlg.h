// Dialog 147 "付箋の設定": a sticky note's text, font, colours and blinking (through dialog 150)
// and its own transparency; it can make its values the defaults of new notes.
#pragma once

#include "store/StoreTypes.h"

#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;

class CHusenDlg : public QDialog
{
    Q_OBJECT
public:
    struct Options {
        // The transparency edit is for notes translucent each by its own rate.
        bool transparencyEnabled = false;
        std::function<bool(QFont&)> chooseFont;             // the system font dialog
        std::function<QColor(const QColor&)> pickColour;    // the system colour dialog
        std::function<int(QDialog&)> runDialog;             // runs dialog 150
        std::function<bool()> blinkPhase;                   // the main blink timer's phase
        std::function<void(const StickyNote&)> makeDefault; // "この設定を標準にする"
        std::function<void(int stringId)> showMessage;
    };

    CHusenDlg(const StickyNote& note, Options options, QWidget* parent = nullptr);
    StickyNote Note() const { return m_note; }

public Q_SLOTS:
    void accept() override;

private:
    // Takes the edits into the note; false (with the message shown) when one is wrong.
    bool TakeFields();
    void ChooseFont();
    void ChooseColours();
    void ShowBackground();
    void StepTransparency(int delta);

    StickyNote m_note;
    Options m_options;
    QLineEdit* m_text;
    QLineEdit* m_transparency;
    QPushButton* m_background;
};
