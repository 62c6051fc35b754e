#include "app/JapaneseUi.h"

#include "platform/JapaneseFaces.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool LoadQtJapaneseTranslations()
{
    static QTranslator* translator = nullptr;
    if (translator)
        return true;
    auto* candidate = new QTranslator(QCoreApplication::instance());
    // qtbase carries the dialogs (colour, font, file), the button texts and the edit menus.
    if (!candidate->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete candidate;
        return false;
    }
    QCoreApplication::installTranslator(candidate);
    translator = candidate;
    // Dates, numbers and the stock dialogs' own locale-dependent texts follow too.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    return true;
}

void UseJapaneseFaces()
{
    InstallJapaneseFaceSubstitutes();
    QFont font = QApplication::font();
    font.setFamilies({DefaultUiFace()});
    QApplication::setFont(font);
}
