// Pictures and objects inside a body: kept as the exact RTF group they came in, shown as the picture
// where it is PNG or JPEG and as a plain frame otherwise, so that a save writes them back unchanged.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QTextFormat>

namespace rtf
{

// The image format property that holds the group's bytes, from its "{" to its "}".
constexpr int kRawGroupProperty = QTextFormat::UserProperty + 0x52;

// The length of the group that starts at data[0] (a "{"), braces inside \bin data and escaped braces
// not counted; the rest of the data when the group is never closed.
qsizetype groupLength(const char* data, qsizetype size);

// Whether the group starting at data[0] is a picture or object group the reader keeps whole.
bool isEmbeddedGroup(const char* data, qsizetype size);

// Whether the group starting at data[0] is the metafile twin Word writes after a \shppict group.
bool isPictureTwin(const char* data, qsizetype size);

struct EmbeddedPicture {
    QImage image;     // the picture as drawn; a frame when it cannot be decoded
    double width = 0; // display size in pixels at 96 dpi
    double height = 0;
};

// The value of a hexadecimal digit; -1 for any other character.
int hexValue(char c);

// What to show for a kept group.
EmbeddedPicture embeddedPicture(const QByteArray& group);

} // namespace rtf
