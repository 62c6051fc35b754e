// Help and the maker's pages: the user guide installed with the program (or a help address from the
// profile), and the home, update and donation pages, whose addresses only the profile gives.
#pragma once

#include <QString>

class IUserPrompts;

enum class MakerPage { Home, Version, Donation };

// A page of help: `webPage` below `helpAddress` when the profile gives one, else `guidePage` of the
// installed guide (a file address; `guidePage` may carry an anchor).
QString HelpPageAddress(const QString& helpAddress, const QString& webPage, const QString& guidePage);

// ヘルプ: the help address of the profile, else the guide's first page in `guideFolder`; says so
// when the guide is missing or nothing opens it.
void OpenHelp(IUserPrompts& prompts, const QString& guideFolder);
void OpenHelp(IUserPrompts& prompts);

// 公式サイト, アップデートの確認, the donation page: opens the address the profile names, or says
// that none is set and where to set it.
void OpenMakerPage(IUserPrompts& prompts, MakerPage page);
