/*
 * Copies the state of an attachment and fills it from what its record says. Decoded images are not
 * carried over by a copy, which can therefore have isPicture set while picture is null.
 */
#include "store/CAttachFile.h"

#include <cstring>

CAttachFile::CAttachFile(const CAttachFile& other)
{
    *this = other;
}

CAttachFile& CAttachFile::operator=(const CAttachFile& other)
{
    // Without this test, assigning an object to itself would destroy its picture.
    if (this == &other)
        return *this;
    name = other.name;
    number = other.number;
    picture.reset();
    isPicture = other.isPicture;
    fileSize = other.fileSize;
    reserved36 = other.reserved36;
    creationTime = other.creationTime;
    lastWriteTime = other.lastWriteTime;
    lastAccessTime = other.lastAccessTime;
    attributes = other.attributes;
    std::memcpy(reserved65, other.reserved65, sizeof reserved65);
    markedForDeletion = other.markedForDeletion;
    storedSize = other.storedSize;
    compressed = other.compressed;
    bitmap = QImage();
    cell = other.cell;
    selected = other.selected;
    oldNumber = other.oldNumber;
    recordUnit = other.recordUnit;
    rotation = other.rotation;
    return *this;
}

// isPicture, picture and bitmap keep their values, so a caller that reuses an object has to set
// those itself.
void CAttachFile::SetFromInfo(const AttachmentInfo& info)
{
    name = info.name;
    number = info.number;
    fileSize = info.fileSize;
    reserved36 = info.reserved36;
    creationTime = info.created;
    lastWriteTime = info.written;
    lastAccessTime = info.accessed;
    attributes = info.attributes;
    std::memcpy(reserved65, info.reserved65, sizeof reserved65);
    compressed = info.compressed ? 1 : 0;
    // Only the low 32 bits are kept: 4294967312 becomes 16.
    storedSize = uint32_t(info.storedSize);
    rotation = info.rotation;
    recordUnit = info.unit;
}
