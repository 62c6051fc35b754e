/*
 * Turns the diary into a folder of linked web pages. WriteHtmlBook walks the source's dates once,
 * in order, and writes a page per month or year note into a temporary folder, then the front page,
 * and commits the folder last. BodyHtml turns a rich-text body into paragraphs and hands its
 * inline images to a callback, which stores them and returns their names. File names, titles and
 * anchors are built from the same section number or date on both sides of a link, so index,
 * navigation and pages agree. The shared ok flag, which the picture callback can clear too, stops
 * the walk after a failed write.
 */
#include "book/HtmlBook.h"

#include "book/BookSource.h"
#include "book/SafeOutput.h"
#include "res/MarluneStrings.h"
#include "store/CDiaryStore.h"
#include "store/Pictures.h"
#include "store/Progress.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

#include <vector>

namespace book
{
namespace
{
// Becomes style.css, which Head links from each page. The class names must match those written by
// BodyHtml and WriteHtmlBook. pre-wrap keeps runs of spaces in the diary's text, and height: auto
// keeps a picture's shape when max-width shrinks it below the width in its tag.
const char kStyle[] = R"(body { font-family: "Noto Serif CJK JP", "IPAMincho", serif; line-height: 1.8;
  max-width: 42em; margin: 2em auto; padding: 0 1em; color: #222; background: #fffdf8; }
h1 { font-size: 1.6em; border-bottom: 2px solid #888; }
h2 { font-size: 1.1em; margin: 2.5em 0 0.2em; border-bottom: 1px solid #ccc; }
.holiday { color: #c02020; font-weight: normal; margin-left: 1em; }
.weather { color: #555; font-weight: normal; font-size: 0.9em; margin-left: 1em; }
.title { font-weight: bold; font-size: 1.15em; margin: 0.3em 0; }
.body p { margin: 0; min-height: 1em; white-space: pre-wrap; line-break: strict; }
.body img.inline { max-width: 100%; height: auto; vertical-align: bottom; }
.pictures img { max-width: 100%; height: auto; margin: 0.5em 0.5em 0 0; vertical-align: top; }
.pictures.thumbs img { max-width: 30%; max-height: 12em; width: auto; }
article.coloured { padding: 0.1em 0.8em 0.6em; margin-top: 2.5em; }
article.coloured h2 { margin-top: 0.6em; }
nav { display: flex; justify-content: space-between; margin: 1em 0; }
ul.months > li { margin-top: 0.6em; }
)";

// A section is the number MonthOf makes, so a remainder of 0 marks a year's note: 201501 gives
// 2015年1月, 201500 gives 2015年.
QString SectionTitle(int section)
{
    return section % 100 == 0 ? QStringLiteral("%1年").arg(section / 100)
                              : QStringLiteral("%1年%2月").arg(section / 100).arg(section % 100);
}

// 201501 gives 2015-01.html and 201500 gives 2015.html. Different sections get different names,
// which WriteFile relies on, and digits, hyphen and dot need no escaping in a link.
QString SectionFile(int section)
{
    return section % 100 == 0 ? QStringLiteral("%1.html").arg(section / 100, 4, 10, QLatin1Char('0'))
                              : QStringLiteral("%1-%2.html")
                                    .arg(section / 100, 4, 10, QLatin1Char('0'))
                                    .arg(section % 100, 2, 10, QLatin1Char('0'));
}

// Used for the article's id and for the index's link to it, so both must come from here. The
// leading letter keeps the id from starting with a digit, which a CSS selector would have to
// escape.
QString Anchor(const DiaryDate& d)
{
    return QStringLiteral("d") + d.Key();
}

// Leaves the body element open, so each caller appends the closing tags. The title is escaped here
// and must be passed raw, or its marks would be escaped twice.
QString Head(const QString& title)
{
    return QStringLiteral(
               "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n"
               "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
               "<title>%1</title>\n<link rel=\"stylesheet\" href=\"style.css\">\n</head>\n<body>\n")
        .arg(Escaped(title));
}

// NewOnly makes the open fail when the file exists, so a name made twice ends as an error instead
// of overwriting a page. The flush brings a failed write to light here; left to the destructor,
// its result would be lost.
bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::NewOnly) && f.write(bytes) == bytes.size() && f.flush() &&
           f.error() == QFileDevice::NoError;
}

// Returns an empty string when nothing applies, so that BodyHtml can leave out the span. The
// values need no escaping inside the style attribute.
QString Css(const QTextCharFormat& f)
{
    QStringList css;
    if (f.hasProperty(QTextFormat::FontWeight) && f.fontWeight() >= QFont::DemiBold)
        css << QStringLiteral("font-weight:bold");
    if (f.fontItalic())
        css << QStringLiteral("font-style:italic");
    // Both decorations go into one declaration, because a second text-decoration would override
    // the first and underlined, struck-out text would lose its underline.
    QStringList lines;
    if (f.fontUnderline())
        lines << QStringLiteral("underline");
    if (f.fontStrikeOut())
        lines << QStringLiteral("line-through");
    if (!lines.isEmpty())
        css << QStringLiteral("text-decoration:") + lines.join(QLatin1Char(' '));
    // Text without a colour of its own writes none and so takes the stylesheet's.
    if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
        css << QStringLiteral("color:") + f.foreground().color().name(); // "#rrggbb"
    if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
        css << QStringLiteral("background-color:") + f.background().color().name();
    // One decimal with a dot whatever the locale, as CSS needs: 10.5 gives font-size:10.5pt.
    if (f.hasProperty(QTextFormat::FontPointSize) && f.fontPointSize() > 0)
        css << QStringLiteral("font-size:%1pt").arg(f.fontPointSize(), 0, 'f', 1);
    return css.join(QLatin1Char(';'));
}

// Red sits in the lowest byte and blue in the third, the reverse of CSS order: 0x0000FF gives
// #ff0000.
QString Colour(uint32_t bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)).name();
}
} // namespace

// Goes through the text one UTF-16 unit at a time. A character outside the basic plane survives
// because both halves of its pair reach the default branch and are copied in order.
QString Escaped(const QString& text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&#39;");
            break;
        default:
            // Tab and line feed pass; a carriage return is among the units dropped.
            if (c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n'))
                break; // control characters are no text
            // U+FFFC is what a Qt text document holds in the place of an image; it would show as a
            // stray mark in the page.
            if (c == QChar::ObjectReplacementCharacter || c.unicode() == 0x7F)
                break;
            out += c;
        }
    }
    return out;
}

// A fragment is a run of text in one character format, so each needs at most one span. The
// callback is called in the order of the text, which lets the caller number the pictures as they
// come.
QString BodyHtml(const QTextDocument& body, const std::function<QString(const QImage&)>& picture)
{
    QString out;
    for (QTextBlock block = body.begin(); block.isValid(); block = block.next()) {
        const Qt::Alignment align = block.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
        // Left-aligned and justified paragraphs both fall through to the plain tag.
        out += align & Qt::AlignHCenter ? QStringLiteral("<p style=\"text-align:center\">")
               : align & Qt::AlignRight ? QStringLiteral("<p style=\"text-align:right\">")
                                        : QStringLiteral("<p>");
        // Set once the paragraph has text or a picture. One that stays empty gets a line break
        // inside it, so a blank line in the diary remains a blank line in the page.
        bool any = false;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.isValid())
                continue;
            if (f.charFormat().isImageFormat()) {
                const QTextImageFormat image = f.charFormat().toImageFormat();
                // The format holds just a name; the pixels are a resource of the document. A name
                // without an image behind it gives a null image, and the picture is left out.
                const QImage pixels =
                    body.resource(QTextDocument::ImageResource, QUrl(image.name())).value<QImage>();
                const QString name = picture && !pixels.isNull() ? picture(pixels) : QString();
                if (name.isEmpty())
                    continue;
                // The size set in the body counts when it has both sides, otherwise the image's
                // own pixel size.
                const QSize shown = image.width() > 0 && image.height() > 0
                                        ? QSizeF(image.width(), image.height()).toSize()
                                        : pixels.size();
                // The name goes in unescaped and before the numbers, so the callback must return
                // one without HTML marks or place markers such as %2.
                out += QStringLiteral("<img class=\"inline\" src=\"%1\" width=\"%2\" height=\"%3\" alt=\"\">")
                           .arg(name)
                           .arg(shown.width())
                           .arg(shown.height());
                any = true;
                continue;
            }
            QString text = Escaped(f.text());
            if (text.isEmpty())
                continue;
            // Has to follow the escaping, which would otherwise turn the tag's own brackets into
            // text. The line separator is Qt's break within a paragraph.
            text.replace(QChar::LineSeparator, QLatin1String("<br>"));
            const QString css = Css(f.charFormat());
            // The two-argument form fills both places in one go, so a %1 in the diary's text stays
            // as written.
            out += css.isEmpty() ? text : QStringLiteral("<span style=\"%1\">%2</span>").arg(css, text);
            any = true;
        }
        out += any ? QStringLiteral("</p>\n") : QStringLiteral("<br></p>\n");
    }
    return out;
}

// The early returns come before progress.Begin, so Begin and End stay paired.
BookOutcome WriteHtmlBook(CDiaryStore& store, const BookOptions& options, const QString& dir,
                          IProgress& progress)
{
    BookOutcome outcome;
    if (!FolderTargetFree(dir)) {
        outcome.status = BookStatus::TargetRefused;
        return outcome;
    }
    CDiaryStore::CReadSession session(store);
    CBookSource source(store, options);
    if (source.Dates().empty()) {
        outcome.status = BookStatus::Nothing;
        return outcome;
    }
    CTempFolder temp(dir);
    // The folder has to exist before the first picture, since opening a file does not create its
    // parent folder.
    if (!temp.IsOpen() || !QDir(temp.Path()).mkdir(QStringLiteral("pictures"))) {
        outcome.status = BookStatus::WriteFailed;
        return outcome;
    }
    const QString root = temp.Path() + QLatin1Char('/');
    const QString bookTitle = options.title.isEmpty() ? QStringLiteral("日記") : options.title;

    // The dates are in order, so comparing with the last section is enough to list each month
    // once: 201500, 201501, 201501, 201502 give three sections.
    std::vector<int> sections;
    for (const DiaryDate& d : source.Dates())
        if (sections.empty() || sections.back() != MonthOf(d))
            sections.push_back(MonthOf(d));

    progress.Begin(Str::MakingBook);
    CProgressCounter counter(progress, source.Dates().size());
    bool ok = WriteFile(root + QStringLiteral("style.css"), QByteArray(kStyle));
    bool cancelled = false;
    QString index;
    size_t next = 0; // the next date to write
    // The limit for decoding attachments. The files are written at this size, so thumbnails are
    // small files rather than large ones shrunk by the browser.
    const QSize box = options.pictures == PictureSize::Full ? QSize(1600, 1600) : QSize(480, 360);
    for (size_t s = 0; ok && !cancelled && s < sections.size(); ++s) {
        const int section = sections[s];
        QString page = Head(SectionTitle(section) + QStringLiteral(" - ") + bookTitle);
        // Both spans are written even when empty: the flex row spreads its three children, and
        // without the first one the contents link would move to the left edge on the first page.
        QString nav = QStringLiteral("<nav><span>");
        if (s > 0)
            nav += QStringLiteral("<a href=\"%1\" rel=\"prev\">← %2</a>")
                       .arg(SectionFile(sections[s - 1]), SectionTitle(sections[s - 1]));
        nav += QStringLiteral("</span><a href=\"index.html\">目次</a><span>");
        if (s + 1 < sections.size())
            nav += QStringLiteral("<a href=\"%1\" rel=\"next\">%2 →</a>")
                       .arg(SectionFile(sections[s + 1]), SectionTitle(sections[s + 1]));
        nav += QStringLiteral("</span></nav>\n");
        page += nav + QStringLiteral("<h1>%1</h1>\n").arg(SectionTitle(section));
        index += QStringLiteral("<li><a href=\"%1\">%2</a>\n<ul>\n")
                     .arg(SectionFile(section), SectionTitle(section));
        // next carries on from one section to the following one, so a date is read once; the month
        // test stops at the first date of the next section.
        for (; ok && next < source.Dates().size() && MonthOf(source.Dates()[next]) == section; ++next) {
            const BookEntry e = source.Read(source.Dates()[next]);
            // Escaped once for its two uses, in the article and in the index.
            const QString heading = Escaped(CBookSource::DateHeading(e.date));
            const EntryColours& colours = e.head.colours;
            // The background needs both flags, while the title's colour below asks for coloursSet
            // alone.
            const QString background =
                colours.coloursSet && colours.backgroundSet
                    ? QStringLiteral(" class=\"coloured\" style=\"background-color:%1\"")
                          .arg(Colour(colours.backgroundColour))
                    : QString();
            page += QStringLiteral("<article id=\"%1\"%2>\n<h2>%3").arg(Anchor(e.date), background, heading);
            if (!e.holiday.isEmpty())
                page += QStringLiteral("<span class=\"holiday\">%1</span>").arg(Escaped(e.holiday));
            if (!e.head.weather.isEmpty())
                page +=
                    QStringLiteral("<span class=\"weather\">天気：%1</span>").arg(Escaped(e.head.weather));
            page += QStringLiteral("</h2>\n");
            if (!e.head.title.isEmpty()) {
                const QString colour =
                    e.head.colours.coloursSet
                        ? QStringLiteral(" style=\"color:%1\"").arg(Colour(e.head.colours.titleColour))
                        : QString();
                page += QStringLiteral("<p class=\"title\"%1>%2</p>\n").arg(colour, Escaped(e.head.title));
            }
            int inBody = 0;
            // BodyHtml takes an empty name as a picture to leave out and goes on, so a failed
            // write reaches the loops through ok. The word body in the name keeps these files
            // apart from the attachments' files.
            const auto bodyPicture = [&](const QImage& image) -> QString {
                const QString name =
                    QStringLiteral("pictures/%1-body-%2.png").arg(e.date.DashText()).arg(++inBody);
                QFile file(root + name);
                if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || !image.save(&file, "PNG") ||
                    !file.flush()) {
                    ok = false;
                    return QString();
                }
                return name;
            };
            page += QStringLiteral("<div class=\"body\">\n") + BodyHtml(*e.body, bodyPicture) +
                    QStringLiteral("</div>\n");
            // Rises just for pictures that decode, so the numbers have no gaps: when the second of
            // three does not decode, the files end in -1 and -2.
            int n = 0;
            QString pictures;
            for (const AttachmentInfo& a : e.pictures) {
                const QImage image = source.Decode(a, box);
                if (image.isNull())
                    continue;
                const QString name = QStringLiteral("pictures/%1-%2.jpg").arg(e.date.DashText()).arg(++n);
                if (!WriteJpeg(image, root + name, 85)) {
                    ok = false;
                    break;
                }
                // The sizes are those of the decoded image, and let the browser reserve the space
                // before the file has loaded.
                pictures += QStringLiteral("<img src=\"%1\" width=\"%2\" height=\"%3\" alt=\"\">")
                                .arg(name)
                                .arg(image.width())
                                .arg(image.height());
                ++outcome.figures.pictures;
            }
            if (!pictures.isEmpty())
                page +=
                    QStringLiteral("<div class=\"pictures%1\">%2</div>\n")
                        .arg(options.pictures == PictureSize::Thumbs ? QStringLiteral(" thumbs") : QString(),
                             pictures);
            page += QStringLiteral("</article>\n");
            index += QStringLiteral("<li><a href=\"%1#%2\">%3</a> %4</li>\n")
                         .arg(SectionFile(section), Anchor(e.date), heading, Escaped(e.head.title));
            // A false return means cancelled. The break leaves the month's loop, and the outer
            // condition then ends the walk.
            if (!counter.Advance()) {
                cancelled = true;
                break;
            }
        }
        index += QStringLiteral("</ul></li>\n");
        page += nav + QStringLiteral("</body>\n</html>\n");
        // After a failed picture the page is not written. A cancelled month still gets its page,
        // cut short, but in the temporary folder, which is then not committed.
        ok = ok && WriteFile(root + SectionFile(section), page.toUtf8());
        ++outcome.figures.pages;
    }
    if (ok && !cancelled) {
        const QString front = Head(bookTitle) +
                              QStringLiteral("<h1>%1</h1>\n<p>%2　日記 %3 日分</p>\n<ul class=\"months\">\n")
                                  .arg(Escaped(bookTitle), Escaped(source.PeriodText()))
                                  .arg(source.DayCount()) +
                              index + QStringLiteral("</ul>\n</body>\n</html>\n");
        // Comes last because the index list is complete only after the walk.
        ok = WriteFile(root + QStringLiteral("index.html"), front.toUtf8());
        ++outcome.figures.pages;
    }
    progress.End();
    outcome.figures.entries = source.DayCount();
    // Cancelled is tested first and a failed write short-circuits, so neither reaches Commit.
    if (cancelled)
        outcome.status = BookStatus::Cancelled;
    else if (!ok || !temp.Commit())
        outcome.status = BookStatus::WriteFailed;
    return outcome;
}
} // namespace book
