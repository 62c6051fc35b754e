// The dialogs of the sealed form: the passphrase asked when a sealed file opens, a new passphrase
// typed twice with the plain warning, and the recovery key shown once.
#pragma once

#include <QDialog>
#include <QStringList>

class IUserPrompts;
class QLineEdit;

// "パスフレーズ入力": one hidden field; the text is the passphrase or the recovery code.
class CPassphraseDlg : public QDialog
{
    Q_OBJECT
public:
    CPassphraseDlg(const QString& question, QWidget* parent = nullptr);
    QString Passphrase() const;

private:
    QLineEdit* m_edit;
};

// "パスフレーズの設定": the new passphrase twice, with the warning that a forgotten passphrase cannot
// be recovered without the recovery key (and, when sealing, that the key comes next; a change of
// passphrase keeps the key). OK only when both are the same and not empty.
class CNewPassphraseDlg : public QDialog
{
    Q_OBJECT
public:
    enum class Purpose { Seal, Change };
    CNewPassphraseDlg(IUserPrompts& prompts, Purpose purpose, QWidget* parent = nullptr);
    QString Passphrase() const;

private:
    void OnOk();
    IUserPrompts& m_prompts;
    QLineEdit* m_first;
    QLineEdit* m_second;
};

// "回復キー": the code, read-only, with "コピー" and "印刷...".
class CRecoveryKeyDlg : public QDialog
{
    Q_OBJECT
public:
    CRecoveryKeyDlg(const QString& code, QWidget* parent = nullptr);

private:
    void Print();
    QString m_code;
};
