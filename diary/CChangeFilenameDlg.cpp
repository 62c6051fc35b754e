/*
 * Lets the user edit the part of a file name before its last dot and gives back that part with the
 * old extension. The constructor splits the name once. accept() puts the edited text and then the
 * joined name to the store's name check, and the dialog closes as accepted only when both return
 * 0.
 */
#include "diary/CChangeFilenameDlg.h"

#include "store/CDiaryStore.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

std::pair<QString, QString> CChangeFilenameDlg::SplitName(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // No dot (-1) and a dot in first place (0) both leave the extension empty, so ".profile" is
    // edited whole; "a.tar.gz" splits into "a.tar" and ".gz".
    if (dot <= 0)
        return {name, QString()};
    return {name.left(dot), name.mid(dot)};
}

CChangeFilenameDlg::CChangeFilenameDlg(const QString& name, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("changeFilenameDialog"));
    setWindowTitle(QStringLiteral("ファイル名の変更"));
    const auto [stem, extension] = SplitName(name);
    m_extension = extension;
    m_edit = new QLineEdit(stem, this);
    m_edit->setObjectName(QStringLiteral("nameEdit"));
    m_edit->setMinimumWidth(260);
    m_edit->selectAll();
    auto* ext = new QLabel(extension, this);
    ext->setObjectName(QStringLiteral("extensionLabel"));
    auto* row = new QHBoxLayout;
    row->addWidget(m_edit, 1);
    row->addWidget(ext);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CChangeFilenameDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CChangeFilenameDlg::reject);
}

QString CChangeFilenameDlg::NewName() const
{
    return m_edit->text() + m_extension;
}

void CChangeFilenameDlg::accept()
{
    // The edited part first (its own length), then the whole name the store will hold.
    int refused = CDiaryStore::CheckAttachmentName(m_edit->text());
    // Runs only if the first check returned 0, so the user gets one message, for the first
    // refusal.
    if (!refused)
        refused = CDiaryStore::CheckAttachmentName(NewName());
    if (refused) {
        if (m_message)
            m_message(refused);
        m_edit->setFocus();
        return;
    }
    QDialog::accept();
}
