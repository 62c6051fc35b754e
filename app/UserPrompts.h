// How the window program asks the user: string-table messages, questions and modal dialogs. The
// program shows real message boxes; the tests answer through their own implementation.
#pragma once

#include "store/StoreUi.h"

#include <QStringList>

class QDialog;
class QFont;
class QUrl;
class QWidget;

enum class Answer { Yes, No, Cancel };

class IUserPrompts
{
public:
    virtual ~IUserPrompts() = default;
    virtual void Message(int stringId, MsgIcon icon, const QStringList& args = {}) = 0;
    virtual void Text(const QString& text, MsgIcon icon) = 0;
    // Yes/No, or Yes/No/Cancel when `withCancel`; `defaultNo` makes No the default button.
    virtual Answer Ask(int stringId, MsgIcon icon, bool withCancel = false, bool defaultNo = false,
                       const QStringList& args = {}) = 0;
    // OK/キャンセル; true for OK. Where the buttons do not matter, a Yes/No question stands in.
    virtual bool Confirm(int stringId, MsgIcon icon, const QStringList& args = {})
    {
        return Ask(stringId, icon, false, false, args) == Answer::Yes;
    }
    // Runs a modal dialog to its end; returns its result code (QDialog::Accepted or Rejected).
    virtual int Run(QDialog& dialog) = 0;
    // The folder browser; an empty text when nothing was chosen.
    virtual QString ChooseFolder(const QString& caption, const QString& start) = 0;
    // The font dialog, preset with `font`; false when cancelled.
    virtual bool ChooseFont(QFont& font) = 0;
    // Hands an address (web page or folder) to the desktop; false when nothing could open it.
    virtual bool OpenUrl(const QUrl& url) = 0;
};

class CMessageBoxPrompts : public IUserPrompts
{
public:
    explicit CMessageBoxPrompts(QWidget* parent = nullptr) : m_parent(parent) {}
    void SetParent(QWidget* parent) { m_parent = parent; }
    void Message(int stringId, MsgIcon icon, const QStringList& args = {}) override;
    void Text(const QString& text, MsgIcon icon) override;
    Answer Ask(int stringId, MsgIcon icon, bool withCancel = false, bool defaultNo = false,
               const QStringList& args = {}) override;
    bool Confirm(int stringId, MsgIcon icon, const QStringList& args = {}) override;
    int Run(QDialog& dialog) override;
    QString ChooseFolder(const QString& caption, const QString& start) override;
    bool ChooseFont(QFont& font) override;
    bool OpenUrl(const QUrl& url) override;

private:
    QWidget* m_parent;
};
