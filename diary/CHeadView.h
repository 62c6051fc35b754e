// The head row of a diary window: the tab band and, for days, the title band with the title, the
// weather and the colour button.
#pragma once

#include "store/StoreTypes.h"

#include <QWidget>

class CMarluneDoc;
class CTabBand;
class CTitleColorButton;
class IDiaryHost;
class QLineEdit;
class QToolButton;

class CHeadView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kTitleBandHeight = 34;
    static constexpr int kTitleLimit = 64;
    static constexpr int kWeatherLimit = 10;

    CHeadView(CMarluneDoc& doc, IDiaryHost& host, QWidget* parent);

    CTabBand* TabBand() const { return m_tabs; }
    QLineEdit* TitleEdit() const { return m_title; }
    void SetEntry(const QString& title, const QString& weather, const EntryColours& colours);
    QString Title() const;
    // Puts a text into the title edit without counting it as an edit.
    void SetTitleText(const QString& title);
    QString Weather() const;
    EntryColours Colours() const { return m_colours; }
    // Colours stored for the date from elsewhere (the sidebar); the entry's next save keeps them.
    void SetColours(const EntryColours& colours);
    void SetNoteLayout(bool note);
    // The end of the initial load: edits count from now on.
    void FinishLoad();
    bool Loaded() const { return m_loaded; }
    void SetBlinkPhase(bool phase);
    void FocusTitle();
    void ShowWeatherMenu();
    // Dialog 180; on OK the colours are set and the entry is saved at once.
    void ChooseColours();
    bool HandleCommand(int id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;
    // Files from the shell (and attachments of other entries) dropped on the head are attached.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void Layout();
    void ShowTitleMenu(const QPoint& global);

    CMarluneDoc& m_doc;
    IDiaryHost& m_host;
    CTabBand* m_tabs;
    QLineEdit* m_title;
    QLineEdit* m_weather;
    QToolButton* m_weatherButton;
    CTitleColorButton* m_colourButton;
    QWidget* m_focusCatcher;
    EntryColours m_colours;
    bool m_loaded = false;
    bool m_note = false;
    bool m_settingText = false;
};
