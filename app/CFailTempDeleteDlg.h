// "セキュリティ警告": a temporary copy of an attachment is still open in another program.
#pragma once

#include <QDialog>

class CFailTempDeleteDlg : public QDialog
{
    Q_OBJECT
public:
    enum Choice { Retry = 1, Skip = 2 };
    CFailTempDeleteDlg(const QString& filePath, QWidget* parent = nullptr);
};
