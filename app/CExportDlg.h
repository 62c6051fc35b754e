// "日記データのエクスポート": the folder, what to export, the text form and an optional period.
#pragma once

#include "store/WholeFileOps.h"

#include <QDialog>
#include <array>

class IUserPrompts;
class QCheckBox;
class QLineEdit;
class QRadioButton;

class CExportDlg : public QDialog
{
    Q_OBJECT
public:
    // `folder` is EXPORT/LOCATION (shown with a trailing separator).
    CExportDlg(IUserPrompts& prompts, const QString& folder, QWidget* parent = nullptr);

    // Valid after "開始": the folder without trailing separator, and what to export.
    const QString& Folder() const { return m_folder; }
    const ExportOptions& Options() const { return m_options; }

private:
    void ApplyEnabling();
    void Browse();
    void OnStart();

    IUserPrompts& m_prompts;
    QString m_folder;
    ExportOptions m_options;
    QLineEdit* m_folderEdit;
    QCheckBox* m_entries;
    QCheckBox* m_attachments;
    QRadioButton* m_shiftJis;
    QRadioButton* m_utf16;
    QCheckBox* m_period;
    std::array<QLineEdit*, 6> m_dates{};
};
