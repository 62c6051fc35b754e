/*
 * Builds an attachment by taking over a loaded one's data; the copy constructor runs through the
 * assignment, so both copy alike.
 */
#include "diary/CAttachFile.h"

CAttachFile::CAttachFile(LoadedAttachment&& loaded)
    : info(std::move(loaded.info)), picture(std::move(loaded.picture)), isPicture(loaded.isPicture)
{
}

CAttachFile::CAttachFile(const CAttachFile& other)
{
    *this = other;
}

CAttachFile& CAttachFile::operator=(const CAttachFile& other)
{
    // Otherwise self-assignment would drop the picture and the bitmap.
    if (this == &other)
        return *this;
    info = other.info;
    picture.reset();
    isPicture = other.isPicture;
    bitmap = QImage();
    cell = other.cell;
    selected = other.selected;
    markedForDeletion = other.markedForDeletion;
    oldNumber = other.oldNumber;
    return *this;
}
