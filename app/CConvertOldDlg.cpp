/*
 * Asks for a folder and closes with success only once CheckFolder has found older data in it.
 * Browse and the preset just fill the edit; OnStart checks whatever text stands there and stores
 * the result in m_folder, which stays empty until then.
 */
#include "app/CConvertOldDlg.h"

#include "app/DialogHelpers.h"
#include "app/UserPrompts.h"
#include "res/MarluneStrings.h"
#include "store/WholeFileOps.h"

#include <QBoxLayout>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace
{
// Adds the slash only where it is missing. An empty string would turn into "/", the root folder,
// which is why the constructor tests the preset first.
QString WithSlash(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}
} // namespace

CConvertOldDlg::CConvertOldDlg(IUserPrompts& prompts, const QString& preset, QWidget* parent)
    : QDialog(parent), m_prompts(prompts)
{
    setObjectName(QStringLiteral("convertOldDialog"));
    setWindowTitle(QStringLiteral("旧バージョンデータの移行"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("旧バージョンの日記データが格納されているフォルダ(&F)"), this);
    layout->addWidget(label);
    auto* row = new QHBoxLayout;
    m_edit = new QLineEdit(preset.isEmpty() ? QString() : WithSlash(preset), this);
    m_edit->setObjectName(QStringLiteral("oldFolderEdit"));
    m_edit->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('M')) * 36);
    label->setBuddy(m_edit);
    QPushButton* browse = NamedButton(QStringLiteral("参照(&B)..."), QStringLiteral("browseButton"), this);
    row->addWidget(m_edit);
    row->addWidget(browse);
    layout->addLayout(row);
    QPushButton* start =
        AddAcceptCancelRow(this, layout, QStringLiteral("開始"), QStringLiteral("startButton"));
    connect(start, &QPushButton::clicked, this, &CConvertOldDlg::OnStart);
    connect(browse, &QPushButton::clicked, this, &CConvertOldDlg::OnBrowse);
}

int CConvertOldDlg::CheckFolder(const QString& text, QString* folder)
{
    QString path = text.trimmed();
    // Strips repeated separators of both kinds, so "/old//" becomes "/old". Stopping at one
    // character keeps the root "/" from becoming empty.
    while (path.size() > 1 && (path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'))))
        path.chop(1);
    *folder = path;
    if (path.isEmpty())
        return Str::EnterFolderName;
    if (!QFileInfo(path).isDir())
        return Str::FolderNameInvalid;
    const QDir dir(path);
    // One of the names is enough. isFile() passes over a folder that happens to bear such a name.
    for (const QString& name : OlderDataFileNames())
        if (QFileInfo(dir.filePath(name)).isFile())
            return 0;
    return Str::OlderDataNotFound;
}

void CConvertOldDlg::OnStart()
{
    QString folder;
    if (const int message = CheckFolder(m_edit->text(), &folder)) {
        m_prompts.Message(message, MsgIcon::Warning);
        m_edit->setFocus();
        m_edit->selectAll();
        return;
    }
    // CheckFolder has cut the trailing separators, so the one Folder() promises is put back here.
    m_folder = WithSlash(folder);
    accept();
}

void CConvertOldDlg::OnBrowse()
{
    const QString chosen = m_prompts.ChooseFolder(MarluneString(Str::SelectFolder), m_edit->text().trimmed());
    if (!chosen.isEmpty())
        m_edit->setText(WithSlash(chosen));
}
