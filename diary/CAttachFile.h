// One attachment of an open entry as the document and its picture pane keep it: what the store says
// of it, and the pane's state (thumbnail, cell, selection, the attachment manager's marks). The
// document holds them in a list in number order.
#pragma once

#include "store/AttachmentTypes.h"

#include <QImage>
#include <QRect>

class CAttachFile
{
public:
    AttachmentInfo info;                // name, number, sizes, times, attributes, rotation
    std::unique_ptr<CDibImage> picture; // owned; null for other files or when not loaded
    bool isPicture = false;
    // The pane's state; not owned data, so a copy starts without the bitmap.
    QImage bitmap;
    QRect cell;
    bool selected = false;
    bool markedForDeletion = false; // set by the attachment manager
    int oldNumber = 0;

    CAttachFile() = default;
    explicit CAttachFile(const AttachmentInfo& from) : info(from) {}
    explicit CAttachFile(LoadedAttachment&& loaded);
    ~CAttachFile() = default;
    // A copy shares nothing it does not own: it has no picture and no bitmap.
    CAttachFile(const CAttachFile& other);
    CAttachFile& operator=(const CAttachFile& other);
    CAttachFile(CAttachFile&&) noexcept = default;
    CAttachFile& operator=(CAttachFile&&) noexcept = default;
};
