// Attachments on their way in and out of the store, as values.
#pragma once

#include "store/CDibImage.h"
#include "store/StoreTypes.h"

#include <QByteArray>
#include <memory>

// A file made ready to go in: the bytes that are stored (the file itself, or its converted or shrunk
// copy), with the stored name and the user's file's times and attributes in `info`. The number and
// the sizes are filled when it is stored.
struct PreparedAttachment {
    AttachmentInfo info;
    QByteArray bytes;
    bool picture = false; // a picture by its stored name: it gets a thumbnail
};

// An attachment read from the store, or just stored: what its record says, and the decoded picture
// when one was asked for.
struct LoadedAttachment {
    AttachmentInfo info;
    std::unique_ptr<CDibImage> picture; // null for other files, or when it was not decoded
    bool isPicture = false;             // a picture that decodes
};
