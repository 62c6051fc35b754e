// Dialog 293 "ファイル名の変更": the new name of an attachment. The extension stays; only the part
// before it is edited.
#pragma once

#include <QDialog>
#include <functional>

class QLineEdit;

class CChangeFilenameDlg : public QDialog
{
    Q_OBJECT
public:
    CChangeFilenameDlg(const QString& name, QWidget* parent = nullptr);

    // Shows the message of string `id` while the dialog stays open.
    void SetMessage(std::function<void(int)> message) { m_message = std::move(message); }
    // The edited part followed by the old extension.
    QString NewName() const;
    // "photo.jpg" -> {"photo", ".jpg"}; a name without a dot has no extension.
    static std::pair<QString, QString> SplitName(const QString& name);

    void accept() override;

private:
    QLineEdit* m_edit;
    QString m_extension;
    std::function<void(int)> m_message;
};
