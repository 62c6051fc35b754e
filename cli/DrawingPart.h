// marlune-cli's drawing part: everything that needs QtGui (laying out and printing text, books,
// decoding and converting pictures) in a library of its own, lib/marlune/marlune-cli-gui.so beside
// the folder of the executable, in the build tree and the installed tree alike. The executable
// links QtCore and the store's QtCore part only, so that the commands that read or change the data
// start without QtGui, fonts or a display connection; it loads this part only for a command that
// draws, attaches, or meets a picture. The part resolves the executable's own functions (the
// store, the command table, the context) from the executable, which exports them, so that both
// share one store and one command table.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <memory>
#include <optional>

class PictureCodec;

struct DrawingPart {
    // The application for a command that lays out text: a QGuiApplication drawing offscreen.
    std::unique_ptr<QCoreApplication> (*makeApplication)(int& argc, char** argv);
    // The store's picture codec over QtGui (also registered with the store when the part loads).
    const PictureCodec* codec;
    // The plain body of a rich (RTF) body as the window's save writes it; nullopt when it is no RTF.
    std::optional<QString> (*rtfPlainText)(const QByteArray& rtf);
};

// The part's one exported entry, found by name when it is loaded.
#define MARLUNE_DRAWING_PART_ENTRY "MarluneCliDrawingPart"
extern "C" const DrawingPart* MarluneCliDrawingPart();

// In the executable: the part, loaded on the first call. Throws CliError with the reason when it
// cannot be loaded.
const DrawingPart& Drawing();
// The same without throwing: null when it cannot be loaded, after saying why once on stderr.
const DrawingPart* TryDrawing();
// True after a failed load, which makes the command fail whatever else it did.
bool DrawingPartMissing();
