// Qt's stock dialogs as this program shows them: in Japanese throughout, where Qt's own
// translations leave English behind.
#include "app/CFontColorDlg.h"
#include "app/JapaneseUi.h"
#include "res/MarluneStrings.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFontDialog>
#include <QLineEdit>
#include <QListView>
#include <QStyledItemDelegate>
#include <gtest/gtest.h>

namespace
{
// Builds the dialogs without showing them and reads the texts back from their child widgets, item
// delegates and the icon provider. The first test gets its picker ready-made from CFontColorDlg,
// the second applies MakeFontPickerJapanese to a bare QFontDialog, and the last loads the
// translations before it asks for any text.
TEST(StockDialogs, TheFontPickerSamplesJapaneseText)
{
    CFontColorDlg dialog(QFont(QStringLiteral("IPAGothic"), 12), Qt::black, nullptr);
    QStringList texts;
    for (const QLineEdit* edit : dialog.findChildren<QLineEdit*>())
        texts << edit->text();
    EXPECT_FALSE(texts.contains(QStringLiteral("AaBbYyZz"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(MarluneString(Str::FontSample))) << texts.join(u'|').toStdString();
}

TEST(StockDialogs, StyleNamesShowInJapanese)
{
    QFontDialog picker;
    // A native dialog would have no QListView children to search, so Qt's own widgets are forced
    // before the picker is adapted.
    picker.setOptions(QFontDialog::DontUseNativeDialog);
    MakeFontPickerJapanese(picker);
    bool sawStyles = false;
    for (QListView* list : picker.findChildren<QListView*>()) {
        QAbstractItemModel* model = list->model();
        for (int row = 0; model && row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            const QString text = index.data().toString();
            if (text == QStringLiteral("Regular") || text == QStringLiteral("Bold")) {
                sawStyles = true;
                // The model still holds the English name at this point; only the delegate's
                // displayText turns it into Japanese, so the check compares what is painted with
                // what is stored.
                auto* delegate = qobject_cast<QStyledItemDelegate*>(list->itemDelegateForIndex(index));
                ASSERT_NE(delegate, nullptr);
                EXPECT_NE(delegate->displayText(text, QLocale()), text);
            }
        }
    }
    // Without such a font the loop compared nothing, and a pass would mean nothing.
    if (!sawStyles)
        GTEST_SKIP() << "no font with English style names is installed";
}

TEST(StockDialogs, FileDialogsNameFoldersAndFilesInJapanese)
{
    ASSERT_TRUE(LoadQtJapaneseTranslations());
    QFileIconProvider icons;
    const QString folder = testenv::NewDir(QStringLiteral("stock"));
    EXPECT_EQ(icons.type(QFileInfo(folder)), MarluneString(Str::FileTypeFolder));
    // What Qt's own translation holds still comes from it.
    EXPECT_NE(QCoreApplication::translate("QFileDialog", "Open"), QStringLiteral("Open"));
}
} // namespace
