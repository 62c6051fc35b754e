/*
 * Shows the name and icon of one file and asks whether to try again or skip it. The dialog does
 * not touch the file: both buttons just end it through done(), and acting on the Choice is left to
 * the caller.
 */
#include "app/CFailTempDeleteDlg.h"

#include "app/DialogHelpers.h"
#include "app/Dpi.h"

#include <QBoxLayout>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

CFailTempDeleteDlg::CFailTempDeleteDlg(const QString& filePath, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("tempFileWarningDialog"));
    setWindowTitle(QStringLiteral("セキュリティ警告"));
    const QFileInfo info(filePath);
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("fileIcon"));
    // The icon is chosen from the file's info, and its size follows the screen's scaling.
    icon->setPixmap(QFileIconProvider().icon(info).pixmap(ScaleByDpi(32)));
    auto* name = new QLabel(info.fileName(), this);
    name->setObjectName(QStringLiteral("fileNameLabel"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("以下のファイルが開いています。"), this));
    auto* row = new QHBoxLayout;
    row->addWidget(icon);
    row->addWidget(name, 1);
    layout->addLayout(row);
    layout->addWidget(new QLabel(QStringLiteral("セキュリティ確保のため、ファイルを閉じてください。"), this));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton* retry = NamedButton(QStringLiteral("再試行"), QStringLiteral("retryButton"), this);
    QPushButton* skip = NamedButton(QStringLiteral("スキップ"), QStringLiteral("skipButton"), this);
    buttons->addWidget(retry);
    buttons->addWidget(skip);
    layout->addLayout(buttons);
    // Esc and the window's close button end with QDialog's Rejected (0), which is neither Retry
    // nor Skip, so a caller has to expect a third result.
    connect(retry, &QPushButton::clicked, this, [this] { done(Retry); });
    connect(skip, &QPushButton::clicked, this, [this] { done(Skip); });
}
