// Attachments handed to other programs and to other windows of this one, by drag or clipboard:
// file URLs of copies written to the temporary folder, plus our own format naming the records so
// that a drop inside the program copies the attachment instead of a file.
#pragma once

#include <QString>
#include <functional>
#include <vector>

class QMimeData;

// The entry and number of one attachment; four 32-bit little-endian values in the internal format.
struct AttachmentRef {
    int year = 0, month = 0, day = 0, number = 0;
    bool operator==(const AttachmentRef&) const = default;
};

// The MIME type of the internal format (the registered clipboard format's name).
extern const QString kAttachmentInternalFormat;

// Writes each attachment through `extract` into a folder of its own under `tempFolder` (so that its
// safe name is the only file there) and returns data offering the files and the internal format;
// null when not one file could be written. `extract` writes into the folder it is given.
QMimeData* MakeAttachmentMimeData(const QString& tempFolder, const std::vector<AttachmentRef>& refs,
                                  const std::function<bool(const AttachmentRef&, const QString&)>& extract);
// The attachments named by the internal format; empty when there is none.
std::vector<AttachmentRef> AttachmentRefsOf(const QMimeData* mime);
