// Folder texts of the data settings: the five-entry histories and the clean-up of typed folders.
#pragma once

#include <QString>
#include <array>

// Trims white space and every trailing separator ("/" or "\\"), keeping a lone root "/".
QString CleanFolderText(const QString& typed);
// The form shown in the dialog: the folder with exactly one trailing "/" (empty stays empty).
QString ShownFolderText(const QString& folder);
// Moves `folder` to the top of the history; an entry already there moves up instead of repeating.
void PushFolderHistory(std::array<QString, 5>& history, const QString& folder);
// The message for a cleaned folder text that cannot be used: 202 when empty, 194 when it is not an
// existing folder; 0 when it is one.
int FolderProblem(const QString& folder);
