#include "app/JapaneseUi.h"

#include "platform/JapaneseFaces.h"
#include "res/MarluneStrings.h"

#include <QApplication>
#include <QFont>
#include <QFontDialog>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTranslator>

namespace
{
// Answers for the stock texts Qt's translation leaves in English; installed after Qt's own, so it
// is asked first and passes everything else on.
class CStockTexts : public QTranslator
{
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        return StockText(context, source);
    }
};

// The English style names fonts carry, in Japanese; others stay as they are.
QString StyleName(const QString& style)
{
    static const std::pair<const char*, int> kNames[] = {
        {"Regular", Str::StyleRegular},        {"Normal", Str::StyleRegular},
        {"Book", Str::StyleRegular},           {"Bold", Str::StyleBold},
        {"Italic", Str::StyleItalic},          {"Oblique", Str::StyleItalic},
        {"Bold Italic", Str::StyleBoldItalic}, {"Bold Oblique", Str::StyleBoldItalic}};
    for (const auto& [english, id] : kNames)
        if (style == QLatin1String(english))
            return MarluneString(id);
    return style;
}

class CStyleNameDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant& value, const QLocale& locale) const override
    {
        return StyleName(QStyledItemDelegate::displayText(value, locale));
    }
};
} // namespace

QString StockText(const char* context, const char* source)
{
    if (qstrcmp(context, "QAbstractFileIconProvider") != 0 && qstrcmp(context, "QFileIconProvider") != 0)
        return {};
    static const std::pair<const char*, int> kTexts[] = {{"Folder", Str::FileTypeFolder},
                                                         {"File", Str::FileTypeFile},
                                                         {"Drive", Str::FileTypeDrive},
                                                         {"%1 File", Str::FileTypeOfSuffix}};
    for (const auto& [english, id] : kTexts)
        if (qstrcmp(source, english) == 0)
            return MarluneString(id);
    return {};
}

void MakeFontPickerJapanese(QFontDialog& picker)
{
    // The sample edit holds Qt's Latin sample until another writing system is chosen.
    for (QLineEdit* edit : picker.findChildren<QLineEdit*>())
        if (edit->text() == QLatin1String("AaBbYyZz"))
            edit->setText(MarluneString(Str::FontSample));
    for (QListView* list : picker.findChildren<QListView*>())
        list->setItemDelegate(new CStyleNameDelegate(list));
    // The read-only edit above the style list shows the chosen style's name.
    for (QLineEdit* edit : picker.findChildren<QLineEdit*>()) {
        if (!edit->isReadOnly())
            continue;
        const auto translate = [edit] {
            const QString shown = StyleName(edit->text());
            if (shown != edit->text()) {
                const QSignalBlocker block(edit);
                edit->setText(shown);
            }
        };
        QObject::connect(edit, &QLineEdit::textChanged, edit, translate);
        translate();
    }
}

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
    QCoreApplication::installTranslator(new CStockTexts(QCoreApplication::instance()));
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
