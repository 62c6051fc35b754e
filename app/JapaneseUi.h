// The window program speaks Japanese whatever the desktop's language: Qt's own dialogs and edit
// menus through Qt's Japanese translations, and every text in a proper Japanese face.
#pragma once

class QCoreApplication;
class QFontDialog;
class QString;

// Loads Qt's Japanese translations into the application (once; later calls do nothing). Returns
// false when they are not installed, and the stock texts stay in English.
bool LoadQtJapaneseTranslations();

// The Windows faces the settings and bodies name are drawn in installed Japanese faces, and the
// program's own texts in the proportional Japanese face at the application font's size.
void UseJapaneseFaces();

// The texts of Qt's stock dialogs that its Japanese translations lack (the file types of the file
// dialogs); an empty text for any other.
QString StockText(const char* context, const char* source);

// A font picker that speaks Japanese: the sample is Japanese text (not "AaBbYyZz"), and the style
// names the fonts carry in English ("Regular", "Bold") show in Japanese.
void MakeFontPickerJapanese(QFontDialog& picker);
