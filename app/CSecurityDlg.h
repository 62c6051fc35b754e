// "セキュリティの設定": whether a password of six or more characters opens the diary without Enter.
#pragma once

#include <QDialog>

class QCheckBox;

class CSecurityDlg : public QDialog
{
    Q_OBJECT
public:
    CSecurityDlg(bool skipEnter, QWidget* parent = nullptr);
    bool SkipEnter() const;

private:
    QCheckBox* m_skipEnter;
};
