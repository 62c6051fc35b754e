// "その他の設定": start-up behaviour (with "この日の日記" at the first start of a day), the hour the day
// changes, the cursor after opening an entry, and the three settings kept in the data file's header (picture
// resizing and plain-text mode). Works on copies; the caller takes them back on OK and applies them.
#pragma once

#include "app/AppSettings.h"

#include <QDialog>

class IUserPrompts;
class QCheckBox;
class QLineEdit;
class QRadioButton;

class CStartSettingDlg : public QDialog
{
    Q_OBJECT
public:
    // The settings the data file's header keeps.
    struct HeaderValues {
        bool plainText = false;
        bool autoResize = false;
        int maxPictureSize = 0;
        bool operator==(const HeaderValues&) const = default;
    };

    CStartSettingDlg(IUserPrompts& prompts, const CAppSettings& settings, const HeaderValues& header,
                     QWidget* parent = nullptr);
    const CAppSettings& Settings() const { return m_settings; }
    const HeaderValues& Header() const { return m_header; }

private:
    void OnOk();

    IUserPrompts& m_prompts;
    CAppSettings m_settings;
    HeaderValues m_header;
    QCheckBox* m_todayOpen;
    QCheckBox* m_imeEnable;
    QCheckBox* m_onThisDay;
    QLineEdit* m_hour;
    QRadioButton* m_focusTitle;
    QCheckBox* m_autoResize;
    QLineEdit* m_maxSize;
    QCheckBox* m_plainText;
    QCheckBox* m_sepBefore;
    QCheckBox* m_sepAfter;
    QCheckBox* m_oneClick;
    QCheckBox* m_autoClose;
};
