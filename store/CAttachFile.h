// One attachment of an open entry as the document keeps it: what the record says, and the decoded
// picture for pictures. The document holds them in a list in number order.
#pragma once

#include "store/CDibImage.h"
#include "store/StoreTypes.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <cstdint>
#include <memory>

class CAttachFile
{
public:
    QString name;                       // the stored file name (outside input: never a path as is)
    int number = 0;                     // 1, 2, 3 ... within the date
    std::unique_ptr<CDibImage> picture; // owned; null for other files or when not loaded
    int isPicture = 0;
    // Record offsets 32-71 and 72-79 in their order: sizes, times, the attribute byte.
    uint32_t fileSize = 0;
    uint32_t reserved36 = 0;
    int64_t creationTime = 0; // seconds since 1970-01-01 UTC
    int64_t lastWriteTime = 0;
    int64_t lastAccessTime = 0;
    uint8_t attributes = 0;
    uint8_t reserved65[7] = {};
    int markedForDeletion = 0; // set by the attachment manager
    uint32_t storedSize = 0;   // low 32 bits
    int compressed = 0;
    // Display state of the picture pane; not owned data, so a copy starts without the bitmap.
    QImage bitmap;
    QRect cell;
    bool selected = false;
    int oldNumber = 0;
    uint64_t recordUnit = 0;
    int rotation = 0; // quarter turns clockwise, 0-3

    CAttachFile() = default;
    ~CAttachFile() = default;
    // A copy shares nothing it does not own: it has no picture and no bitmap.
    CAttachFile(const CAttachFile& other);
    CAttachFile& operator=(const CAttachFile& other);
    CAttachFile(CAttachFile&&) noexcept = default;
    CAttachFile& operator=(CAttachFile&&) noexcept = default;

    // Fills the record fields (and the record's unit) from what the record says.
    void SetFromInfo(const AttachmentInfo& info);
};
