// Small pieces every dialog of the shell uses: named buttons and the OK / キャンセル row.
#pragma once

#include <QString>

class QBoxLayout;
class QDialog;
class QPushButton;
class QWidget;

QPushButton* NamedButton(const QString& text, const QString& objectName, QWidget* parent);
// Adds "OK" (default) and "キャンセル" at the right of a new row; OK is not connected, Cancel rejects.
QPushButton* AddOkCancelRow(QDialog* dialog, QBoxLayout* layout);
