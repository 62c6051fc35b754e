/*
 * Gives the window-program tests a live QApplication, scripted answers, a settings profile in
 * memory and helpers that press buttons and type. A test queues its answers and dialog handlers in
 * an AppRun, then calls Start, sends commands to the frame and calls Stop. While a command runs,
 * the program asks through ScriptedPrompts, which takes the next queued item and notes what was
 * asked, so that the test can compare the lists afterwards.
 */
#include "tests/app/AppTestSupport.h"

#include "app/CMainFrame.h"
#include "tests/support/TestEnvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace
{
// The widgets need an application object for the whole test run.
class QtApplicationEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        testenv::Root();
        // QApplication keeps referring to argc and argv for as long as it lives, so all three have
        // to be static.
        static int argc = 1;
        static char name[] = "test_app";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QApplication> m_app;
};

// Runs during static initialisation, ahead of the tests; GoogleTest takes ownership of the
// environment and deletes it.
const auto* kQt = ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);
} // namespace

int ScriptedPrompts::Run(QDialog& dialog)
{
    dialogNames.append(dialog.objectName());
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog))
        ADD_FAILURE() << "dialog not shown: " << dialog.objectName().toStdString();
    if (dialogs.empty()) {
        dialog.reject();
        return QDialog::Rejected;
    }
    // Taken off the queue before it runs, so a handler that opens another dialog gets the next
    // entry and not itself.
    auto handler = std::move(dialogs.front());
    dialogs.pop_front();
    handler(dialog);
    if (dialog.isVisible())
        dialog.reject();
    return dialog.result();
}

bool ScriptedPrompts::ChooseFont(QFont& f)
{
    // With no function set this counts as cancelled; calling an empty std::function would throw.
    return font && font(f);
}

int MemoryBackend::ReadInt(const QString& section, const QString& key, int fallback)
{
    // The joined form is the one Set takes: "BACKUP" and "AUTOBACKUP" give "BACKUP/AUTOBACKUP".
    const QString path = section + QLatin1Char('/') + key;
    reads.append(path);
    return values.contains(path) ? values[path].toInt() : fallback;
}

QString MemoryBackend::ReadString(const QString& section, const QString& key, const QString& fallback)
{
    const QString path = section + QLatin1Char('/') + key;
    reads.append(path);
    return values.contains(path) ? values[path].toString() : fallback;
}

void MemoryBackend::WriteInt(const QString& section, const QString& key, int value)
{
    const QString path = section + QLatin1Char('/') + key;
    writes.append(path);
    values[path] = value;
}

void MemoryBackend::WriteString(const QString& section, const QString& key, const QString& value)
{
    const QString path = section + QLatin1Char('/') + key;
    writes.append(path);
    values[path] = value;
}

AppRun::AppRun()
{
    // Quiet, quick runs: no backup, no donation request, no entry opened by itself.
    profile.Set(QStringLiteral("BACKUP/AUTOBACKUP"), 0);
    profile.Set(QStringLiteral("ETC/TODAYOPEN"), 0);
    profile.Set(QStringLiteral("VERSION/MAJOR"), 4);
    profile.Set(QStringLiteral("VERSION/MINOR"), 70);
    profile.Set(QStringLiteral("ETC/NEXT_DONATION_MSG"), QStringLiteral("99999999"));
}

void AppRun::UseFolder(const QString& folder)
{
    profile.Set(QStringLiteral("FILE/LOCATION_DEFAULT"), 0);
    profile.Set(QStringLiteral("FILE/LOCATION"), folder);
}

bool AppRun::Start(const QString& instanceName)
{
    CMarluneApp::Options options;
    options.instanceName = instanceName;
    // The program gets pointers to members of this AppRun, so they have to outlive it; `app` is
    // declared last and therefore destroyed first.
    options.prompts = &prompts;
    options.clock = &clock;
    options.settings = &profile;
    app = std::make_unique<CMarluneApp>(options);
    return app->InitInstance();
}

void AppRun::Stop()
{
    // Lets Stop be called twice, as when a test stops the program itself and the fixture's
    // TearDown does so again.
    if (!app)
        return;
    if (app->Frame() && app->Frame()->isVisible())
        app->Frame()->close();
    app->ExitInstance();
    app.reset();
}

void ClickButton(QWidget& root, const char* objectName)
{
    auto* button = root.findChild<QAbstractButton*>(QString::fromLatin1(objectName));
    ASSERT_NE(button, nullptr) << objectName;
    // Check boxes and radios take clicks on their indicator and text only, so aim near the left edge.
    QTest::mouseClick(button, Qt::LeftButton, {},
                      QPoint(std::min(8, button->width() / 2), button->height() / 2));
}

void TypeInto(QWidget& root, const char* objectName, const QString& text)
{
    auto* edit = root.findChild<QLineEdit*>(QString::fromLatin1(objectName));
    ASSERT_NE(edit, nullptr) << objectName;
    edit->setFocus();
    edit->selectAll();
    // Clears the field even when `text` is empty and no key follows.
    QTest::keyClick(edit, Qt::Key_Delete);
    // QTest maps only ASCII to keys; other characters arrive as key events carrying their text.
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(edit, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}
