#pragma once

#include <QString>

// The faces the settings and stored bodies name ("ＭＳ Ｐゴシック", "Meiryo", "MS UI Gothic", …) are
// Windows faces that a Linux desktop lacks; without help, Qt draws Latin letters in a Latin face
// and kana and kanji in whatever fixed-pitch Japanese face fontconfig offers first. This table
// sends each of them to an installed Japanese face of the same kind (proportional or fixed,
// gothic or mincho). Stored names never change: only drawing is redirected.

// Registers the substitutes with Qt's font matching. Call once after the QGuiApplication exists,
// in every program that draws text (the window program, the CLI's printing).
void InstallJapaneseFaceSubstitutes();

// The installed face a stored face is drawn in: the substitute for a Windows face, the name
// itself when it is installed, otherwise the proportional gothic default.
QString InstalledFace(const QString& storedFace);

// The proportional Japanese face used for the program's own texts.
QString DefaultUiFace();
