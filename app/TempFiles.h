// Temporary copies of attachments opened with other programs, and the folder that holds them. At
// close each is deleted; one still open in another program is reported so the user can close it.
#pragma once

#include <QString>
#include <QStringList>

class IUserPrompts;
class QWidget;

class CTempFiles
{
public:
    // The user's temporary folder followed by the program's name ("マルーン").
    static QString Folder();
    void Add(const QString& path) { m_files.append(path); }
    const QStringList& Files() const { return m_files; }
    // Deletes the files newest first (retry or skip through the warning dialog when one cannot be
    // deleted), then empties and removes the folder.
    void DeleteAll(IUserPrompts& prompts, QWidget* parent);

private:
    QStringList m_files;
};
