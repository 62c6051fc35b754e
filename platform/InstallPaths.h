// Where the programs find the files they read besides the data file. Installed, they live in
// <prefix>/share/marlune and the user guide in <prefix>/share/doc/marlune/guide, both found from
// the running program's folder (<prefix>/bin), so the installation can be moved or unpacked anywhere.
// The build tree mirrors that layout (build/app, build/cli and build/share), and a copy beside the
// program (as the tests keep) wins over both.
#pragma once

#include <QString>

// The file `name` of the program's data: beside the running program when there, otherwise in the
// share folder next to its bin folder (returned even when missing, so the caller's message can name
// it). Empty without a QCoreApplication.
QString ProgramDataFile(const QString& name);

// The folder of the Japanese user guide (index.html); empty without a QCoreApplication.
QString UserGuideFolder();
