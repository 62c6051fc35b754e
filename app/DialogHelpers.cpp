/*
 * Builds the rows that dialogs share. Widgets are children of the parent passed in, which deletes
 * them, so callers use the returned pointers without owning them. Buttons and the folder edit get
 * object names by which they can be looked up.
 */
#include "app/DialogHelpers.h"

#include "app/FolderHistory.h"
#include "res/MarluneStrings.h"

#include <QBoxLayout>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

QPushButton* NamedButton(const QString& text, const QString& objectName, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    return button;
}

QLineEdit* AddFolderRow(QWidget* parent, QBoxLayout* layout, const QString& label, const QString& folder,
                        QPushButton** browse)
{
    auto* caption = new QLabel(label, parent);
    auto* edit = new QLineEdit(ShownFolderText(folder), parent);
    edit->setObjectName(QStringLiteral("folderEdit"));
    edit->setMinimumWidth(320);
    // A shortcut letter in the label moves the focus to the edit.
    caption->setBuddy(edit);
    *browse = NamedButton(QStringLiteral("参照"), QStringLiteral("browseButton"), parent);
    layout->addWidget(caption);
    auto* row = new QHBoxLayout;
    row->addWidget(edit, 1);
    row->addWidget(*browse);
    layout->addLayout(row);
    return edit;
}

QPushButton* AddOkCancelRow(QDialog* dialog, QBoxLayout* layout)
{
    return AddAcceptCancelRow(dialog, layout, QStringLiteral("OK"), QStringLiteral("okButton"));
}

// Buttons already in `row` stay at the left, because the stretch is added after them and pushes
// the new pair to the right. The row must not belong to a layout yet, as `layout` takes it over
// here.
QPushButton* AddAcceptCancelRow(QDialog* dialog, QBoxLayout* layout, const QString& text,
                                const QString& objectName, QHBoxLayout* row)
{
    if (!row)
        row = new QHBoxLayout;
    row->addStretch();
    QPushButton* accept = NamedButton(text, objectName, dialog);
    QPushButton* cancel =
        NamedButton(MarluneString(Str::CancelButton), QStringLiteral("cancelButton"), dialog);
    accept->setDefault(true);
    row->addWidget(accept);
    row->addWidget(cancel);
    layout->addLayout(row);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return accept;
}
