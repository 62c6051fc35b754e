// Small pieces every dialog of the shell uses: named buttons and the OK / キャンセル row.
#pragma once

#include <QString>

class QBoxLayout;
class QHBoxLayout;
class QDialog;
class QLineEdit;
class QPushButton;
class QWidget;

QPushButton* NamedButton(const QString& text, const QString& objectName, QWidget* parent);
// A folder edit ("folderEdit", showing `folder`) under its label, with "参照" ("browseButton")
// beside it; the edit is returned and the button handed out through `browse`.
QLineEdit* AddFolderRow(QWidget* parent, QBoxLayout* layout, const QString& label, const QString& folder,
                        QPushButton** browse);
// Adds "OK" (default) and "キャンセル" at the right of a new row; OK is not connected, Cancel rejects.
QPushButton* AddOkCancelRow(QDialog* dialog, QBoxLayout* layout);
// The same with another default button (e.g. "開始"); `row` may already hold buttons on the left.
QPushButton* AddAcceptCancelRow(QDialog* dialog, QBoxLayout* layout, const QString& text,
                                const QString& objectName, QHBoxLayout* row = nullptr);
