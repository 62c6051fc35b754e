// The toolbar: fifteen command buttons that send their commands to the main window.
#pragma once

#include <QColor>
#include <QWidget>
#include <vector>

class CCmdBtn;

// What the toolbar shows; RefreshBars fills it from the active entry and the frame.
struct CmdBarState {
    bool cut = false;
    bool copy = false;
    bool paste = false;
    bool undo = false;
    bool redo = false;
    bool searchEnabled = false; // the search text is not empty
    bool entriesOnly = false;
    bool picturesOnly = false;
};

class CCmdBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kButtons = 15;
    explicit CCmdBar(QWidget* parent = nullptr);

    CCmdBtn* Button(int index) const { return m_buttons.at(size_t(index)); }
    void Refresh(const CmdBarState& state);
    // The colour scheme of the background (STYLE/COLOR): the base colour and the alpha of the
    // white bands that cross it.
    void SetScheme(const QColor& base, int bandAlpha);
    // The buttons' row, so that a tool bar holding the bar gives it its room.
    QSize sizeHint() const override;

Q_SIGNALS:
    void CommandTriggered(int id);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::vector<CCmdBtn*> m_buttons;
    QColor m_base{235, 245, 255}; // the blue scheme, the default
    int m_bandAlpha = 130;
};
