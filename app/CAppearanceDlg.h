// "表示の設定": tabs, sidebar, pictures, sticky-note transparency, colours and the weather field.
// Works on a copy of the settings; the caller takes it back on OK and applies it. The weather
// choices are not part of the copy: their own dialog writes them to the data file at once.
#pragma once

#include "app/AppSettings.h"
#include "store/StoreTypes.h"

#include <QDialog>
#include <functional>

class CTitleColorButton;
class IUserPrompts;
class QAbstractButton;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTimer;

class CAppearanceDlg : public QDialog
{
    Q_OBJECT
public:
    struct Hooks {
        // The system colour dialog preset with a colour; an invalid colour when cancelled.
        std::function<QColor(const QColor&)> pickColour;
        // Dialog 289 for the weather choices, run at once.
        std::function<void()> editWeather;
        // Timer 1 of the main frame and its phase, which the title sample follows; may be null.
        QTimer* blinkTimer = nullptr;
        std::function<bool()> blinkPhase;
        // Whether sticky notes can be made see-through on this desktop.
        bool layeredWindows = true;
    };

    // The body background the colour scheme radios stand for (0x00BBGGRR).
    static uint32_t SchemeBodyColour(int styleColour);

    CAppearanceDlg(IUserPrompts& prompts, const CAppSettings& settings, Hooks hooks,
                   QWidget* parent = nullptr);
    const CAppSettings& Settings() const { return m_settings; }

private:
    void ApplyEnabling();
    int SelectedScheme() const;
    void ChooseBodyColour();
    void ChooseTitleDefaults();
    void RestoreDefaults();
    void ShowColours();
    void OnOk();

    IUserPrompts& m_prompts;
    CAppSettings m_settings;
    Hooks m_hooks;
    EntryColours m_titleDefaults;
    uint32_t m_bodyColour;
    QCheckBox* m_weekday;
    QCheckBox* m_textInSidebar;
    QCheckBox* m_noViewer;
    QCheckBox* m_maxDisp;
    QGroupBox* m_transparencyGroup;
    QRadioButton* m_individual;
    QRadioButton* m_setAll;
    QSpinBox* m_rate;
    QRadioButton* m_schemes[4];
    CTitleColorButton* m_titleButton;
    QAbstractButton* m_bodyButton;
    QCheckBox* m_weather;
    QAbstractButton* m_weatherEdit;
    QCheckBox* m_saturday;
    QCheckBox* m_transparent;
    QCheckBox* m_thumbnails;
    QRadioButton* m_left;
    QRadioButton* m_right;
    QRadioButton* m_systemColour;
    QRadioButton* m_specifyColour;
    QLineEdit* m_blinkInterval;
};
