// Linked against the store alone: a widget include or symbol in the store fails this target.
#include "store/CDiaryStore.h"
#include "store/DataFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    CDiaryStore store;
    const QString path = DataFilePath(dir.path());
    store.SetPath(path);
    if (!store.Create(path) || store.Open() != CDiaryStore::Opened || !store.Verify())
        return 1;
#ifdef QT_WIDGETS_LIB
    return 2;
#else
    return 0;
#endif
}
