// "セキュリティの設定": whether a password of six or more characters opens the diary without Enter,
// and whether the data file is sealed under a passphrase (暗号化を強化する), with the change of that
// passphrase.
#pragma once

#include <QDialog>

#include <functional>

class QCheckBox;
class QPushButton;

class CSecurityDlg : public QDialog
{
    Q_OBJECT
public:
    CSecurityDlg(bool skipEnter, bool sealed, QWidget* parent = nullptr);
    bool SkipEnter() const;
    // The sealing the user asked for; the caller seals or unseals when it differs from the file's.
    bool Sealed() const;
    // Run by "パスフレーズの変更..." (shown enabled while the file is sealed).
    void SetChangePassphrase(std::function<void()> change) { m_change = std::move(change); }

private:
    QCheckBox* m_skipEnter;
    QCheckBox* m_sealed;
    QPushButton* m_changePassphrase;
    std::function<void()> m_change;
};
