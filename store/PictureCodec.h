// What the store asks of pictures, in QtCore types: which names are pictures, and the thumbnails it
// keeps beside them. The store itself decodes nothing: a program that shows or draws pictures
// registers the QtGui codec at start (linking `store` does it), and marlune-cli loads it only for
// the commands that meet a picture, so that its other commands start without QtGui.
#pragma once

#include <QByteArray>
#include <QString>

class CDiaryStore;
class DiaryDate;

class PictureCodec
{
public:
    // True when `name`'s extension is one the image plug-ins read as a picture.
    virtual bool IsPictureName(const QString& name) const = 0;
    // The thumbnail record's BMP of encoded picture `bytes` turned by `rotation` quarter turns
    // clockwise; empty when the bytes do not decode.
    virtual QByteArray Thumbnail(const QByteArray& bytes, int rotation) const = 0;
    // A stored thumbnail (BMP) turned by `quarters` quarter turns; empty when it does not decode.
    virtual QByteArray TurnThumbnail(const QByteArray& bmp, int quarters) const = 0;
    // The store's Attach of a file by path: WebP converted, large pictures shrunk (when
    // `convertPictures`), a picture stored with its thumbnail. False after the store's message.
    virtual bool AttachFile(CDiaryStore& store, const QString& path, const DiaryDate& date, int number,
                            bool convertPictures) const = 0;

protected:
    ~PictureCodec() = default;
};

// Makes `codec` the one the store uses (it must outlive every store).
void RegisterPictureCodec(const PictureCodec* codec);
// Called once, the first time the store needs a codec and none is registered; it returns the codec
// (having registered it or not), or null when there is none to be had and it has said why.
void SetPictureCodecLoader(const PictureCodec* (*loader)());
// The registered codec, loading it on first need; null when none can be had.
const PictureCodec* Pictures();

// True for a name the codec may count as a picture; false for one that cannot be, told without it.
bool MayBePictureName(const QString& name);
// True for a name that is a picture. Names that cannot be pictures are told without a codec; the
// others ask it (none to be had: not a picture).
bool IsPictureFileName(const QString& name);
