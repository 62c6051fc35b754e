// The store's picture codec over QtGui: thumbnails made and turned with CDibImage.
#include "store/CDiaryStore.h"
#include "store/CDibImage.h"
#include "store/PictureCodec.h"
#include "store/Pictures.h"

namespace
{
// It has no data members, so one shared object serves all callers. Thumbnail gives BMP bytes and
// TurnThumbnail takes such bytes back, so a turn needs no original picture.
class CQtPictureCodec final : public PictureCodec
{
public:
    // Without the leading :: the call would find this method itself and recurse without end.
    bool IsPictureName(const QString& name) const override { return ::IsPictureName(name); }

    QByteArray Thumbnail(const QByteArray& bytes, int rotation) const override
    {
        return CDibImage::ThumbnailFromData(bytes, rotation).ToBmp();
    }

    QByteArray TurnThumbnail(const QByteArray& bmp, int quarters) const override
    {
        CDibImage thumbnail;
        // Bytes that do not load give an empty array.
        if (!thumbnail.LoadFromData(bmp))
            return {};
        thumbnail.Rotate(quarters);
        return thumbnail.ToBmp();
    }

    bool AttachFile(CDiaryStore& store, const QString& path, const DiaryDate& date, int number,
                    bool convertPictures) const override
    {
        return store.Attach(path, date, number, nullptr, convertPictures);
    }
};
} // namespace

const PictureCodec& QtPictureCodec()
{
    static const CQtPictureCodec codec;
    return codec;
}
