// "本にする": a period of the diary as a PDF book or a folder of web pages. Takes the period (as the
// export dialog does), the form, the page size, the pictures, the notes and the cover's title.
#pragma once

#include "book/BookOptions.h"

#include <QDialog>
#include <array>

class IUserPrompts;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

class CBookDlg : public QDialog
{
    Q_OBJECT
public:
    CBookDlg(IUserPrompts& prompts, int year, QWidget* parent = nullptr);

    // Valid after "作成": the options (period, pictures, paper, notes, title), the form and target.
    const book::BookOptions& Options() const { return m_options; }
    bool Html() const { return m_html; }
    const QString& Target() const { return m_target; }

private:
    void ApplyEnabling();
    void Browse();
    void OnStart();

    IUserPrompts& m_prompts;
    book::BookOptions m_options;
    bool m_html = false;
    QString m_target;
    QCheckBox* m_period;
    std::array<QLineEdit*, 6> m_dates{};
    QRadioButton* m_pdf;
    QRadioButton* m_web;
    QLineEdit* m_targetEdit;
    QComboBox* m_paper;
    std::array<QRadioButton*, 3> m_pictures{};
    QCheckBox* m_notes;
    QLineEdit* m_title;
};
