// Marlune: the diary program.
#include "app/CMarluneApp.h"
#include "app/DeferredIcons.h"
#include "app/JapaneseUi.h"

#include <QApplication>
#include <QIcon>

// Fonts, translations and standard icons are set up before CMarluneApp exists. When InitInstance
// returns false the event loop is never entered and the exit code is 0; ExitInstance runs on both
// paths.
int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Talvik"));
    QApplication::setApplicationName(QStringLiteral("Marlune"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/marlune.svg")));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.talvik.marlune"));
    LoadQtJapaneseTranslations();
    UseJapaneseFaces();
    DeferStandardIcons();

    // Declared after the QApplication, so it is destroyed before it.
    CMarluneApp app;
    if (!app.InitInstance()) {
        app.ExitInstance();
        return 0;
    }
    const int code = application.exec();
    app.ExitInstance();
    return code;
}
