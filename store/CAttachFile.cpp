#include "store/CAttachFile.h"

#include "store/RecordLayout.h"

#include <cstring>

CAttachFile::CAttachFile(const CAttachFile& other)
{
    *this = other;
}

CAttachFile& CAttachFile::operator=(const CAttachFile& other)
{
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

void CAttachFile::SetFromRecord(const uint8_t* head, const uint8_t* name512)
{
    name.clear();
    for (int i = 0; i < rec::att::NameChars; ++i) {
        const char16_t c = rec::Get16(name512, i * 2);
        if (c == 0)
            break;
        name.append(QChar(c));
    }
    number = int(rec::Get32(head, rec::att::Number));
    fileSize = rec::Get32(head, rec::att::FileSize);
    reserved36 = rec::Get32(head, rec::att::FileSize + 4);
    creationTime = int64_t(rec::Get64(head, rec::att::Creation));
    lastWriteTime = int64_t(rec::Get64(head, rec::att::LastWrite));
    lastAccessTime = int64_t(rec::Get64(head, rec::att::LastAccess));
    attributes = head[rec::att::Attributes];
    std::memcpy(reserved65, head + rec::att::Attributes + 1, sizeof reserved65);
    compressed = head[rec::att::Compressed] != 0 ? 1 : 0;
    storedSize = uint32_t(rec::Get64(head, rec::att::StoredSize));
    rotation = head[rec::att::Rotation] & 3;
}
