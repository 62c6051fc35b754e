// What the window-program tests share: a QApplication, scripted answers to every prompt, a settings
// profile in memory that records its order, and a clock that stands still.
#pragma once

#include "app/AppSettings.h"
#include "app/CMarluneApp.h"
#include "app/Clock.h"
#include "app/UserPrompts.h"

#include <QDialog>
#include <QList>
#include <QMap>
#include <QUrl>
#include <deque>
#include <functional>
#include <memory>
#include <ostream>

// Records messages and answers questions in order (No when the script has run out). Dialogs are
// shown and handed to the next handler, which drives their widgets; a dialog left open counts as
// cancelled.
class ScriptedPrompts : public IUserPrompts
{
public:
    void Message(int id, MsgIcon, const QStringList& = {}) override { messages.append(id); }
    void Text(const QString& text, MsgIcon) override { texts.append(text); }
    Answer Ask(int id, MsgIcon, bool, bool, const QStringList& = {}) override
    {
        questions.append(id);
        if (answers.empty())
            return Answer::No;
        const Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    int Run(QDialog& dialog) override;
    QString ChooseFolder(const QString&, const QString&) override
    {
        return folders.empty() ? QString() : Take(folders);
    }
    bool ChooseFont(QFont& font) override;
    bool OpenUrl(const QUrl& url) override
    {
        urls.append(url);
        return true;
    }

    QList<int> messages, questions;
    QStringList texts;
    QList<QUrl> urls;
    std::deque<Answer> answers;
    std::deque<std::function<void(QDialog&)>> dialogs;
    std::deque<QString> folders;
    std::function<bool(QFont&)> font;
    QStringList dialogNames; // objectName of every dialog run, in order

private:
    static QString Take(std::deque<QString>& q)
    {
        QString s = q.front();
        q.pop_front();
        return s;
    }
};

// A profile in memory; remembers the order of reads and writes.
class MemoryBackend : public ISettingsBackend
{
public:
    int ReadInt(const QString& section, const QString& key, int fallback) override;
    QString ReadString(const QString& section, const QString& key, const QString& fallback) override;
    void WriteInt(const QString& section, const QString& key, int value) override;
    void WriteString(const QString& section, const QString& key, const QString& value) override;
    void Set(const QString& path, const QVariant& value) { values[path] = value; }

    QMap<QString, QVariant> values;
    QStringList reads, writes;
};

class FixedClock : public IClock
{
public:
    explicit FixedClock(QDateTime now) : now(std::move(now)) {}
    QDateTime Now() const override { return now; }
    QDateTime now;
};

// One run of the program against a memory profile and scripted prompts, with the data folder of
// the profile (set FILE/LOCATION_DEFAULT and FILE/LOCATION before Start).
struct AppRun {
    ScriptedPrompts prompts;
    MemoryBackend profile;
    FixedClock clock{QDateTime(QDate(2024, 5, 10), QTime(12, 0))};
    std::unique_ptr<CMarluneApp> app;

    AppRun();
    // Uses `folder` as the chosen data folder.
    void UseFolder(const QString& folder);
    bool Start(const QString& instanceName = QString());
    void Stop();
};

// Readable QStrings in failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// Clicks the named button of a widget tree; fails the test when there is none.
void ClickButton(QWidget& root, const char* objectName);
// Replaces the text of the named line edit by typing `text`.
void TypeInto(QWidget& root, const char* objectName, const QString& text);
