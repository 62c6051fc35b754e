/*
 * Supplies the content of a book from the diary store. The constructor fixes the list of dates;
 * Read then turns one date into a text document with its head, holiday and picture list, without
 * loading picture data. Pictures are handled separately: UprightSize finds the shown proportions
 * and remembers them, while Decode produces the pixels for a given box. Both combine the
 * orientation tag in the image file with the rotation stored in the diary, and they must do so
 * alike or the pixels would not match the size.
 */
#include "book/BookSource.h"

#include "holiday/CCheckHoliday.h"
#include "rtf/RtfReader.h"
#include "store/CDiaryStore.h"
#include "store/Pictures.h"

#include <QBuffer>
#include <QDate>
#include <QImageReader>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace book
{
namespace
{
// Only an odd number of quarter turns swaps the sides. The double modulo handles negative values:
// -1 becomes 3, so 1024 x 768 turns into 768 x 1024.
QSize Turned(QSize size, int quarters)
{
    return ((quarters % 4) + 4) % 4 % 2 == 1 ? size.transposed() : size;
}
} // namespace

// Ignores case, unlike PicturesFromName. An unknown name returns false and leaves *paper as it
// was.
bool PaperFromName(const QString& name, Paper* paper)
{
    const QString n = name.toLower();
    if (n == QLatin1String("a4"))
        *paper = Paper::A4;
    else if (n == QLatin1String("a5"))
        *paper = Paper::A5;
    else if (n == QLatin1String("b5"))
        *paper = Paper::B5;
    else
        return false;
    return true;
}

bool PicturesFromName(const QString& name, PictureSize* size)
{
    if (name == QLatin1String("none"))
        *size = PictureSize::None;
    else if (name == QLatin1String("thumbs"))
        *size = PictureSize::Thumbs;
    else if (name == QLatin1String("full"))
        *size = PictureSize::Full;
    else
        return false;
    return true;
}

CBookSource::CBookSource(CDiaryStore& store, const BookOptions& options) : m_store(store), m_options(options)
{
    // Read once, so a later change of the store's mode does not alter a book half made.
    m_plainMode = store.GetPlainTextMode();
    for (const DiaryDate& d : store.EntryDates(options.fromKey, options.toKey)) {
        // Notes have day 0. They join m_dates but not m_days: a full January with its month and
        // year notes makes 33 dates and 31 days.
        const bool note = d.day == 0;
        if (note && !options.notes)
            continue;
        m_dates.push_back(d);
        m_days += note ? 0 : 1;
    }
}

CBookSource::~CBookSource() = default;

BookEntry CBookSource::Read(const DiaryDate& date)
{
    BookEntry e;
    e.date = date;
    if (!m_store.ReadEntryHead(date, &e.head))
        e.head = {}; // a date with a body and no head has no title, weather or colours
    // A note has no calendar day to look up.
    if (date.day != 0 && m_options.holidays)
        e.holiday =
            m_options.holidays->HolidayName(QDate(date.year, date.month, date.day)).value_or(QString());
    e.body = std::make_unique<QTextDocument>();
    e.body->setDefaultFont(m_options.bodyFont);
    // The plain body is used in plain mode, when there is no rich body, and when the RTF cannot be
    // read. In the last case setPlainText also replaces whatever the failed reading put into the
    // document.
    const std::optional<QByteArray> rich = m_plainMode ? std::nullopt : m_store.ReadRichBody(date);
    if (!rich || !rtf::readRtf(*rich, e.body.get()))
        e.body->setPlainText(
            m_store.ReadPlainBodyText(date).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // Trailing empty lines would only leave a gap before the pictures.
    while (e.body->blockCount() > 1 && e.body->lastBlock().text().trimmed().isEmpty()) {
        // The cursor starts at the beginning of the last block, so one step back selects just the
        // separator. Removing it joins the block to the one before, so each pass leaves one block
        // fewer; blanks in it move up with it. The first block stays.
        QTextCursor c(e.body->lastBlock());
        c.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
        c.removeSelectedText();
    }
    if (m_options.pictures != PictureSize::None)
        for (const AttachmentInfo& a : m_store.ListAttachments(date))
            if (IsPictureName(a.name))
                e.pictures.push_back(a);
    return e;
}

bool CBookSource::ReadBytes(const AttachmentInfo& picture, QByteArray* bytes)
{
    return m_store.ReadAttachmentData(picture.record, bytes);
}

QSize CBookSource::UprightSize(const AttachmentInfo& picture)
{
    // Failures are remembered as well: an unreadable picture keeps an invalid size and is not read
    // again.
    if (const auto it = m_sizes.find(picture.record); it != m_sizes.end())
        return it->second;
    QByteArray bytes;
    QSize size;
    if (ReadBytes(picture, &bytes)) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setAutoTransform(true);
        // The Rotate90 bit is also set in Qt's 270-degree and mirrored quarter-turn values, so
        // this catches each sideways orientation. reader.size() reports the size before the tag is
        // applied, hence the swap below.
        const bool tagSideways = reader.transformation() & QImageIOHandler::TransformationRotate90;
        QSize stored = reader.size();
        if (!stored.isValid() && picture.name.toLower().endsWith(QLatin1String(".webp")))
            stored = DecodeWebP(bytes).size();
        if (stored.isValid())
            size = Turned(tagSideways ? stored.transposed() : stored, picture.rotation);
    }
    m_sizes[picture.record] = size;
    return size;
}

// The box is measured on the upright picture. A picture smaller than the box keeps its size, and a
// null image means it could not be read or decoded.
QImage CBookSource::Decode(const AttachmentInfo& picture, QSize box)
{
    QByteArray bytes;
    if (!ReadBytes(picture, &bytes))
        return {};
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const bool tagSideways = reader.transformation() & QImageIOHandler::TransformationRotate90;
    const QSize stored = reader.size();
    QImage image;
    if (stored.isValid()) {
        // Decode no larger than shown: a large JPEG decodes at a fraction of its size.
        const QSize tagged = tagSideways ? stored.transposed() : stored;
        // Fits the picture as shown, then turns the result back to the orientation before the
        // diary's rotation. For 4000 x 3000 with one quarter turn and a 600 x 600 box: 3000 x 4000
        // fits as 450 x 600, which turns back to 600 x 450.
        const QSize fitted =
            Turned(Turned(tagged, picture.rotation).scaled(box, Qt::KeepAspectRatio), picture.rotation);
        // The scaled size applies before the tag's transformation, so a sideways picture needs its
        // sides swapped once more. The width test prevents enlarging.
        if (fitted.width() < tagged.width() && reader.supportsOption(QImageIOHandler::ScaledSize))
            reader.setScaledSize(tagSideways ? fitted.transposed() : fitted);
        reader.read(&image);
    } else {
        image = DecodeWebP(bytes);
    }
    // Frees the encoded bytes before the rotation and scaling below allocate further images.
    bytes.clear();
    if (image.isNull())
        return {};
    // The reader has already applied the tag; the diary's rotation comes on top of it.
    if (const int q = ((picture.rotation % 4) + 4) % 4)
        image = image.transformed(QTransform().rotate(90.0 * q));
    // Catches images that were not scaled while decoding, such as those from DecodeWebP.
    if (image.width() > box.width() || image.height() > box.height())
        image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

QString CBookSource::DateHeading(const DiaryDate& d)
{
    if (d.IsYearNote())
        return QStringLiteral("%1年のノート").arg(d.year);
    if (d.IsMonthNote())
        return QStringLiteral("%1年%2月のノート").arg(d.year).arg(d.month);
    static const QString kDays[] = {QStringLiteral("月"), QStringLiteral("火"), QStringLiteral("水"),
                                    QStringLiteral("木"), QStringLiteral("金"), QStringLiteral("土"),
                                    QStringLiteral("日")};
    // Needs a real calendar date, since an invalid one yields 0 and no matching name. 3 May 2024
    // yields 5, so index 4, 金.
    const int weekday = QDate(d.year, d.month, d.day).dayOfWeek(); // 1 = Monday
    return QStringLiteral("%1年%2月%3日（%4）").arg(d.year).arg(d.month).arg(d.day).arg(kDays[weekday - 1]);
}

// Names the first and last dates found, not the limits asked for, and relies on m_dates being in
// order. A single date appears on both sides.
QString CBookSource::PeriodText() const
{
    if (m_dates.empty())
        return {};
    auto text = [](const DiaryDate& d) {
        if (d.IsYearNote())
            return QStringLiteral("%1年").arg(d.year);
        if (d.IsMonthNote())
            return QStringLiteral("%1年%2月").arg(d.year).arg(d.month);
        return QStringLiteral("%1年%2月%3日").arg(d.year).arg(d.month).arg(d.day);
    };
    return text(m_dates.front()) + QStringLiteral(" ～ ") + text(m_dates.back());
}
} // namespace book
