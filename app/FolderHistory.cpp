/*
 * Normalises typed folder texts, checks them and keeps a fixed array of five recent ones, in which
 * empty strings are ordinary entries.
 */
#include "app/FolderHistory.h"

#include "res/MarluneStrings.h"

#include <QFileInfo>
#include <algorithm>

QString CleanFolderText(const QString& typed)
{
    QString text = typed.trimmed();
    while (text.size() > 1 && (text.endsWith(QLatin1Char('/')) || text.endsWith(QLatin1Char('\\'))))
        text.chop(1);
    return text;
}

QString ShownFolderText(const QString& folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

void PushFolderHistory(std::array<QString, 5>& history, const QString& folder)
{
    auto it = std::find(history.begin(), history.end(), folder);
    if (it == history.end())
        it = history.end() - 1; // not listed: the oldest drops out
    // Shifts only the entries in front of the found slot. With a b c d e, pushing d moves a b c
    // down one and gives d a b c e.
    std::move_backward(history.begin(), it, it + 1);
    history.front() = folder;
}

int FolderProblem(const QString& folder)
{
    if (folder.isEmpty())
        return Str::EnterFolderName;
    return QFileInfo(folder).isDir() ? 0 : int(Str::FolderNameInvalid);
}
