// Feeds arbitrary bytes to the RTF reader, then checks that our own RTF of what it read reads back to
// the same text.
#include "rtf/RtfReader.h"
#include "rtf/RtfWriter.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QTextDocument>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QTextDocument document;
    rtf::readRtf(input, &document);

    QTextDocument copy;
    rtf::readRtf(rtf::writeRtf(&document), &copy);
    if (copy.toPlainText() != document.toPlainText()) {
        std::fprintf(stderr, "read:  %s\nagain: %s\n", document.toPlainText().toUtf8().constData(),
                     copy.toPlainText().toUtf8().constData());
        std::abort();
    }
    return 0;
}
