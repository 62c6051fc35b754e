// Pictures on the way in: WebP conversion, shrinking with metadata kept, thumbnails.
#include "tests/attachments/AttachmentTestUtil.h"

#include "store/CDibImage.h"
#include "store/Pictures.h"
#include "tests/support/TestEnvironment.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

namespace
{

// Reads the size from the picture's header without decoding it. QImageReader opens the buffer
// itself.
QSize StoredPictureSize(const QByteArray& data)
{
    QBuffer b;
    b.setData(data);
    return QImageReader(&b).size();
}

// No format or file name is given to the reader, so the answer comes from the bytes alone and
// exposes data that does not match its extension.
QByteArray StoredFormat(const QByteArray& data)
{
    QBuffer b;
    b.setData(data);
    return QImageReader(&b).format();
}

struct WebPCase {
    const char* what;
    bool noise;
    const char* storedName;
};

class WebPConversion : public AttachFixture, public ::testing::WithParamInterface<WebPCase>
{
};

TEST_P(WebPConversion, StoresTheSmallerEncodingAndLeavesNoTemporaryFiles)
{
    // Noise compresses badly without loss, so JPEG comes out smaller; a single flat colour is
    // smaller as PNG. The stored name must take the matching extension.
    QImage picture = Picture(300, 200, true);
    if (!GetParam().noise)
        picture.fill(qRgb(40, 90, 160));
    const QString webp = WritePicture(files + QStringLiteral("/a.webp"), picture, "webp");
    ASSERT_TRUE(store.Attach(webp, day, 1, nullptr, true));
    EXPECT_TRUE(ui.messages.isEmpty());
    const AttachmentInfo f = Info(day, 1);
    EXPECT_EQ(f.name, QString::fromLatin1(GetParam().storedName));
    const QByteArray data = Data(day, 1);
    EXPECT_EQ(StoredFormat(data),
              f.name.endsWith(QLatin1String(".jpg")) ? QByteArray("jpeg") : QByteArray("png"));
    EXPECT_EQ(StoredPictureSize(data), QSize(300, 200));
    EXPECT_NE(StoreInternals::Thumbnail(store, day, 1), 0u);
    // The conversion must clean up after itself whichever encoding wins.
    EXPECT_TRUE(TempFiles().isEmpty()) << TempFiles().join(QLatin1Char(' ')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Table, WebPConversion,
                         ::testing::Values(WebPCase{"photo", true, "a.jpg"},
                                           WebPCase{"flat", false, "a.png"}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(WebP, DecodingKeepsTransparency)
{
    QImage image(4, 2, QImage::Format_ARGB32);
    image.fill(qRgba(255, 0, 0, 0));
    image.setPixel(1, 1, qRgba(0, 0, 255, 255));
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    QImageWriter w(&b, "webp");
    // Qt's WebP writer is lossless at quality 100, which the exact comparison of the blue pixel
    // needs.
    w.setQuality(100);
    ASSERT_TRUE(w.write(image));
    const QImage decoded = DecodeWebP(bytes);
    ASSERT_EQ(decoded.size(), QSize(4, 2));
    // Only alpha is compared here, as an encoder may change the colour beneath a fully transparent
    // pixel.
    EXPECT_EQ(qAlpha(decoded.pixel(0, 0)), 0);
    EXPECT_EQ(decoded.pixel(1, 1), qRgba(0, 0, 255, 255));
    // Sixteen bytes of header with no picture data must give a null image. The length is passed
    // because the zero bytes would otherwise end the string early.
    EXPECT_TRUE(DecodeWebP(QByteArray("RIFF\x10\0\0\0WEBPVP8 ", 16)).isNull());
}

// A picture shrinks only when autoResize and convert are both on and it exceeds the maximum. Equal
// source and stored sizes also mean that the bytes must be unchanged.
struct ShrinkCase {
    const char* what;
    QSize source;
    const char* format; // "jpeg" or "png"
    bool autoResize;
    bool convert;
    QSize stored;
};

class Shrinking : public AttachFixture, public ::testing::WithParamInterface<ShrinkCase>
{
};

TEST_P(Shrinking, FitsTheMaximumSizeAndKeepsTheMetadata)
{
    const ShrinkCase c = GetParam();
    const bool jpeg = QByteArray(c.format) == "jpeg";
    QByteArray source;
    {
        QBuffer b(&source);
        b.open(QIODevice::WriteOnly);
        QImageWriter w(&b, c.format);
        w.setQuality(90);
        ASSERT_TRUE(w.write(Picture(c.source.width(), c.source.height())));
    }
    // The tag is put in before attaching, so finding it afterwards shows that it survived the new
    // encoding of a shrunk JPEG.
    if (jpeg)
        source = WithExifMake(source, "MarluneCam");
    const QString name = jpeg ? QStringLiteral("photo.jpg") : QStringLiteral("photo.png");
    store.SetAutoResize(c.autoResize);
    ASSERT_TRUE(store.Attach(File(name, source), day, 1, nullptr, c.convert));
    const QByteArray data = Data(day, 1);
    EXPECT_EQ(Info(day, 1).name, name);
    EXPECT_EQ(StoredPictureSize(data), c.stored);
    EXPECT_EQ(StoredFormat(data), QByteArray(c.format));
    if (c.stored == c.source) {
        EXPECT_EQ(data, source); // untouched
    }
    if (jpeg) {
        // The length is given because the marker ends in two zero bytes, which a plain string
        // would lose.
        EXPECT_TRUE(data.contains(QByteArray("Exif\0\0", 6)));
        EXPECT_TRUE(data.contains("MarluneCam"));
    }
    EXPECT_TRUE(TempFiles().isEmpty());
}

// Each attach of a picture used to leave an empty "$TMPDIR/マルーン" behind; a folder that was
// there before (the window program keeps opened attachments in it) stays.
TEST_F(AttachFixture, ATemporaryFolderMadeForAPictureGoesWithIt)
{
    const QString folder = QDir::tempPath() + QLatin1Char('/') + MarluneString(Str::ProgramName);
    QByteArray png;
    {
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        ASSERT_TRUE(QImageWriter(&b, "png").write(Picture(2000, 1000)));
    }
    store.SetAutoResize(true);
    // The first pass starts without the folder and must end without it; the second starts with an
    // empty one that must remain.
    for (const bool existed : {false, true}) {
        // Clears the folder with all its contents, so that both passes start from a known state.
        QDir(folder).removeRecursively();
        if (existed) {
            ASSERT_TRUE(QDir().mkpath(folder));
        }
        // The first picture still holds number 1 in the second pass.
        const int number = existed ? 2 : 1;
        ASSERT_TRUE(
            store.Attach(File(QStringLiteral("wide%1.png").arg(number), png), day, number, nullptr, true));
        EXPECT_EQ(QFileInfo(folder).isDir(), existed) << existed;
        EXPECT_TRUE(TempFiles().isEmpty());
    }
}

// The longer side is brought down to 1280 and the other follows: 4000 x 3000 gives 3000 x 1280 /
// 4000 = 960. Upright pictures are limited by their height in the same way. The last two cases
// each turn off one of the two switches and keep the full size.
INSTANTIATE_TEST_SUITE_P(
    Table, Shrinking,
    ::testing::Values(ShrinkCase{"landscape_jpeg", {4000, 3000}, "jpeg", true, true, {1280, 960}},
                      ShrinkCase{"portrait_jpeg", {3000, 4000}, "jpeg", true, true, {960, 1280}},
                      ShrinkCase{"small_jpeg_unchanged", {1000, 800}, "jpeg", true, true, {1000, 800}},
                      ShrinkCase{"png", {2000, 1500}, "png", true, true, {1280, 960}},
                      ShrinkCase{"shrinking_off", {2000, 1500}, "jpeg", false, true, {2000, 1500}},
                      ShrinkCase{"no_convert_flag", {2000, 1500}, "jpeg", true, false, {2000, 1500}}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(AttachFixture, TheMaximumPictureSizeComesFromTheHeader)
{
    // 1000 x 250 is halved to fit 500. Shrinking is not switched on here, so the test relies on it
    // being on in the fixture's store.
    store.SetMaxPictureSize(500);
    ASSERT_TRUE(store.Attach(WritePicture(files + QStringLiteral("/m.jpg"), Picture(1000, 250), "jpeg"), day,
                             1, nullptr, true));
    EXPECT_EQ(StoredPictureSize(Data(day, 1)), QSize(500, 125));
}

// A phone photo taken upright is stored sideways with an orientation tag (the fixture: 400 x 100,
// red left and blue right, tagged "turn a quarter clockwise"): its thumbnail, made from the file or
// from a decoded copy, stands upright with red on top, and a stored turn goes on from there.
TEST(ThumbnailOrientation, FollowsTheOrientationTagThenTheStoredTurn)
{
    QFile fixture(testenv::Fixture(QStringLiteral("pictures/tagged-rotate90.jpg")));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray jpeg = fixture.readAll();
    // Measures the part the picture covers as the bounding box of all pixels that are not pure
    // white, the colour of the margins.
    const auto covered = [](const CDibImage& thumb) {
        const QImage t = QImage::fromData(thumb.ToBmp(), "BMP");
        QRect r;
        for (int y = 0; y < t.height(); ++y)
            for (int x = 0; x < t.width(); ++x)
                if (t.pixel(x, y) != qRgb(255, 255, 255))
                    r |= QRect(x, y, 1, 1);
        return r.size();
    };
    CDibImage decoded;
    ASSERT_TRUE(decoded.LoadFromData(jpeg));
    const QImage upright = QImage::fromData(CDibImage::ThumbnailFromData(jpeg).ToBmp(), "BMP");
    // The upright picture is 23 wide around the middle column 64, with its halves meeting at row
    // 46, so rows 30 and 62 lie well inside the red and the blue half.
    EXPECT_GT(qRed(upright.pixel(64, 30)), 200);
    EXPECT_GT(qBlue(upright.pixel(64, 62)), 200);
    // The tag turns 400 x 100 into 100 x 400, which is fitted by height: 100 x 92 / 400 = 23.
    EXPECT_EQ(covered(CDibImage::ThumbnailFromData(jpeg)), QSize(23, 92));
    EXPECT_EQ(covered(decoded.MakeThumbnail()), QSize(23, 92));
    // One stored turn on top of the tag lays the picture flat again, so it is fitted by width: 100
    // x 128 / 400 = 32.
    EXPECT_EQ(covered(CDibImage::ThumbnailFromData(jpeg, 1)), QSize(128, 32));
    EXPECT_EQ(covered(decoded.MakeThumbnail(1)), QSize(128, 32));
}

struct ThumbCase {
    QSize picture;
    QSize content; // the part of the 128 x 92 thumbnail the picture covers
};

class Thumbnails : public ::testing::TestWithParam<ThumbCase>
{
};

TEST_P(Thumbnails, FitTheCellAtTwiceItsSizeWithTheAspectKept)
{
    const QImage picture = Picture(GetParam().picture.width(), GetParam().picture.height());
    QByteArray jpeg;
    {
        QBuffer b(&jpeg);
        b.open(QIODevice::WriteOnly);
        ASSERT_TRUE(QImageWriter(&b, "jpeg").write(picture));
    }
    // A thumbnail made from a decoded image and one made straight from JPEG bytes must have the
    // same layout.
    for (const CDibImage& thumb : {CDibImage(picture).MakeThumbnail(), CDibImage::ThumbnailFromData(jpeg)}) {
        const QByteArray bmp = thumb.ToBmp();
        ASSERT_TRUE(bmp.startsWith("BM"));
        // A BMP header holds the size of the whole file at offset 2, and it has to match the real
        // length.
        EXPECT_EQ(rec::Get32(reinterpret_cast<const uint8_t*>(bmp.constData()), 2), uint32_t(bmp.size()));
        const QImage t = QImage::fromData(bmp, "BMP");
        ASSERT_EQ(t.size(), QSize(128, 92));
        QRect r;
        for (int y = 0; y < t.height(); ++y)
            for (int x = 0; x < t.width(); ++x)
                if (t.pixel(x, y) != qRgb(255, 255, 255))
                    r |= QRect(x, y, 1, 1);
        EXPECT_EQ(r.size(), GetParam().content);
        // One pixel of play is allowed because an odd margin cannot be split evenly: a height of
        // 85 leaves 7 rows of the 92.
        EXPECT_LE(std::abs(r.center().x() - 64), 1);
        EXPECT_LE(std::abs(r.center().y() - 46), 1);
    }
}

// The tighter side decides the scale: 3000 x 2000 is limited by its width, and 2000 x 128 / 3000
// gives 85. Small pictures grow to twice their size at most, so 20 x 10 becomes 40 x 20 and not
// 128 x 64.
INSTANTIATE_TEST_SUITE_P(Table, Thumbnails,
                         ::testing::Values(ThumbCase{{400, 100}, {128, 32}}, ThumbCase{{100, 400}, {23, 92}},
                                           ThumbCase{{3000, 2000}, {128, 85}},
                                           ThumbCase{{20, 10}, {40, 20}}));

} // namespace
