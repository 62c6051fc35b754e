// "パスワードの変更": the current password, the new one and its confirmation.
#pragma once

#include <QDialog>

class CPasswordTextBox;
class IUserPrompts;

class CPwChangeDlg : public QDialog
{
    Q_OBJECT
public:
    CPwChangeDlg(IUserPrompts& prompts, const QString& currentPassword, QWidget* parent = nullptr);
    QString NewPassword() const;

private:
    void OnOk();

    IUserPrompts& m_prompts;
    QString m_current;
    CPasswordTextBox* m_currentEdit;
    CPasswordTextBox* m_newEdit;
    CPasswordTextBox* m_confirmEdit;
};
