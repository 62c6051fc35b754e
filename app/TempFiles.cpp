/*
 * Deletes the recorded temporary files one by one, asking the user about each that resists, then
 * forgets them and removes their folder.
 */
#include "app/TempFiles.h"

#include "app/CFailTempDeleteDlg.h"
#include "app/UserPrompts.h"
#include "res/MarluneStrings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString CTempFiles::Folder()
{
    return QDir::tempPath() + QLatin1Char('/') + MarluneString(Str::ProgramName);
}

void CTempFiles::DeleteAll(IUserPrompts& prompts, QWidget* parent)
{
    for (qsizetype i = m_files.size() - 1; i >= 0; --i) {
        const QString& path = m_files.at(i);
        while (QFileInfo::exists(path)) {
            // A read-only file cannot be deleted on Windows, so the owner's write permission is
            // added before each attempt.
            QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOwner);
            if (QFile::remove(path))
                break;
            CFailTempDeleteDlg dialog(path, parent);
            if (prompts.Run(dialog) != CFailTempDeleteDlg::Retry)
                break;
        }
    }
    m_files.clear();
    QDir(Folder()).removeRecursively();
}
