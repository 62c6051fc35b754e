/*
 * Copies the rows of an old diary database into the intermediate file: entries first, then sticky
 * notes, then attachments. RunConversion hands the work to one CConversion, whose Run settles
 * everything that can refuse the job (database, password, target file) before the first row is
 * written. The three row loops share the open file, the link and the progress counter, and a false
 * from one of them ends the run. The Parse functions at the end turn the texts of a row into
 * numbers and take short or empty texts as zeros.
 */
#include "converter/CConversion.h"

#include "converter/CConverterLink.h"
#include "converter/COldDatabase.h"
#include "res/MarluneStrings.h"
#include "store/Codepage932.h"
#include "store/Conv21File.h"

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <new>

namespace
{
QByteArray Ansi(const QString& text)
{
    return ToCp932(text);
}

DiaryDate DateOf(const QString& text)
{
    const OldDate d = ParseOldDate(Ansi(text));
    return DiaryDate{d.year, d.month, d.day};
}

class CConversion
{
public:
    CConversion(const QByteArray& key, CConverterLink& link) : m_key(key), m_file(key), m_link(link) {}
    int Run(const QString& oldPath, const QString& intermediatePath);

private:
    bool Main(COldDatabase& db);
    bool Husen(COldDatabase& db);
    bool Attachments(COldDatabase& db);
    // After each row: the progress when it changed, then the cancel request.
    bool Progress();
    bool Written(CConv21File::Result r);
    void Send(int stringId, const QStringList& args = {})
    {
        // Each argument takes the place of the first %s still in the text, so the arguments must
        // come in the order of the placeholders.
        QString text = MarluneString(stringId);
        for (const QString& a : args)
            text.replace(text.indexOf(QLatin1String("%s")), 2, a);
        m_link.SendMessage(text);
    }

    QByteArray m_key;
    CConv21File m_file;
    CConverterLink& m_link;
    // m_total is the number of rows the three tables declare; m_counter grows by 100 a row, so
    // that their quotient is the percentage.
    uint64_t m_total = 0, m_counter = 0;
    // Starts at -1 so that the first row sends its value even when that is 0.
    int m_lastSent = -1;
};

int CConversion::Run(const QString& oldPath, const QString& intermediatePath)
{
    COldDatabase db;
    if (!db.Open(oldPath)) {
        Send(Str::ConvDaoUnavailable);
        return 1;
    }
    QString password;
    {
        // A database without its System table, or with an empty one, is no diary database.
        COldDatabase::CRows system(db, QStringLiteral("System"));
        // Damaged() is asked here as well as at the end, so that a file already known to be cut is
        // refused before the user is asked for a password.
        if (!system.Next() || db.Damaged()) {
            Send(Str::ConvDataBroken);
            return 1;
        }
        password = system.Text(QStringLiteral("Password"));
    }
    const QByteArray passwordBytes = Ansi(password);
    // A diary without a password skips the question. A wrong answer and a cancelled one both end
    // the run here, with nothing written.
    if (!passwordBytes.isEmpty() && m_link.AskPassword(passwordBytes) != PasswordAnswer::Right)
        return 1;
    for (const char* table : {"Main", "Husen", "AttachedFile"})
        m_total += COldDatabase::CRows(db, QString::fromUtf8(table)).Count();

    // A file that already exists is kept with its contents, which is why the loops below look for
    // entries and attachments that are already in it.
    if (!QFile::exists(intermediatePath) && !CConv21File::CreateEmpty(intermediatePath, m_key))
        return 1;
    if (!m_file.Open(intermediatePath) || !m_file.SetPassword(passwordBytes))
        return 1;
    // The first table that fails keeps the later ones from starting, but the file is closed either
    // way before the result is looked at.
    const bool ok = Main(db) && Husen(db) && Attachments(db);
    m_file.Close();
    if (!ok)
        return 1;
    // What could not be read must not arrive as a diary that merely lacks it: the whole migration
    // fails, and the database stays where it is.
    if (db.Damaged()) {
        Send(Str::ConvDataBroken);
        return 1;
    }
    return 0;
}

// Turns a write result into go on or stop, and sends the message for the two causes that have one.
// Failed stops the run without a message.
bool CConversion::Written(CConv21File::Result r)
{
    switch (r) {
    case CConv21File::Result::Ok:
        return true;
    case CConv21File::Result::TooLarge:
        Send(Str::ConvTooLarge);
        break;
    case CConv21File::Result::DiskFull:
        Send(Str::ConvDiskFull);
        break;
    case CConv21File::Result::Failed:
        break;
    }
    return false;
}

bool CConversion::Progress()
{
    m_counter += 100;
    // With 1000 rows the third gives 300 / 1000 = 0 and the tenth 1000 / 1000 = 1. The cap holds
    // the value at 100 when more rows arrive than were declared, and a declared total of 0 counts
    // as done.
    const int value = m_total ? int(std::min<uint64_t>(m_counter / m_total, 100)) : 100;
    // The cancel request is only looked at when the percentage moves: with 1000 rows, once in ten
    // rows.
    if (value == m_lastSent)
        return true;
    m_lastSent = value;
    m_link.SendProgress(value);
    if (m_link.CancelRequested()) {
        Send(Str::Cancelled);
        return false;
    }
    return true;
}

// Writes each entry as a head followed by its body. The two belong together, so a body that fails
// takes its head away again.
bool CConversion::Main(COldDatabase& db)
{
    COldDatabase::CRows rows(db, QStringLiteral("Main"));
    while (rows.Next()) {
        const DiaryDate date = DateOf(rows.Text(QStringLiteral("日付")));
        // A date met again replaces the entry written before.
        if (m_file.HasEntryHead(date) && !m_file.FreeDate(date))
            return false;
        if (!Written(
                m_file.WriteEntryHead(date, Ansi(rows.Text(QStringLiteral("タイトル"))),
                                      ParseOldNumber(Ansi(rows.Text(QStringLiteral("タイトル色コード")))),
                                      Ansi(rows.Text(QStringLiteral("天気"))))))
            return false;
        bool written = false;
        // Running out of memory here is reported and then treated like a failed write, so the
        // clean-up below still runs.
        try {
            written = Written(m_file.WritePlainBody(date, Ansi(rows.Text(QStringLiteral("内容")))));
        } catch (const std::bad_alloc&) {
            Send(Str::NoMemory);
        }
        if (!written) {
            m_file.FreeDate(date); // no head without its body
            return false;
        }
        if (!Progress())
            return false;
    }
    return true;
}

bool CConversion::Husen(COldDatabase& db)
{
    COldDatabase::CRows rows(db, QStringLiteral("Husen"));
    while (rows.Next()) {
        // Reads a column of the current row; a missing or empty one gives 0.
        auto number = [&](const char* column) {
            return ParseOldNumber(Ansi(rows.Text(QString::fromUtf8(column))));
        };
        Conv21Note n;
        n.date = DateOf(rows.Text(QStringLiteral("日付")));
        n.text = Ansi(rows.Text(QStringLiteral("タイトル")));
        n.face = Ansi(rows.Text(QStringLiteral("フォント名")));
        n.attribute = number("フォント属性");
        n.width = number("フォントサイズX");
        n.height = number("フォントサイズY");
        n.weight = number("フォント太さ");
        n.textColour = number("文字色コード");
        n.background = number("背景色コード");
        n.x = number("X座標");
        n.y = number("Y座標");
        if (!Written(m_file.WriteStickyNote(n)) || !Progress())
            return false;
    }
    return true;
}

bool CConversion::Attachments(COldDatabase& db)
{
    COldDatabase::CRows rows(db, QStringLiteral("AttachedFile"));
    while (rows.Next()) {
        Conv21Attachment a;
        const QString dateText = rows.Text(QStringLiteral("日付"));
        a.date = DateOf(dateText);
        const QString name = rows.Text(QStringLiteral("ファイル名"));
        // Only the record gets the shortened name; the message about an empty attachment shows the
        // full one.
        a.name = CConv21File::ShortenName(Ansi(name));
        a.number = uint32_t(ParseOldNumber(Ansi(rows.Text(QStringLiteral("SEQ")))));
        // The first attachment with a given date and number stays and a later one is passed over,
        // unlike entries, where the later row wins. The skipped row still counts as progress.
        if (!m_file.HasAttachment(a.date, a.number)) {
            const OldFileFacts facts = ParseFileFacts(Ansi(rows.Text(QStringLiteral("ファイル属性"))));
            std::copy(std::begin(facts.times), std::end(facts.times), std::begin(a.times));
            a.attributes = facts.attributes;
            try {
                a.data = rows.Bytes(QStringLiteral("内容"));
                // The record carries the bytes that are there: never more than the stored file, and
                // never a size that would make a reader look past them.
                if (uint64_t(a.data.size()) > facts.size)
                    a.data.truncate(qsizetype(facts.size));
            } catch (const std::bad_alloc&) {
                Send(Str::NoMemory);
                return false;
            }
            // An attachment without bytes is reported and left out, and the run goes on. A facts
            // text that gives size 0 ends here too, because the data was cut to nothing above.
            if (a.data.isEmpty())
                Send(Str::ConvEmptyAttachment, {dateText, name});
            else if (!Written(m_file.WriteAttachment(a)))
                return false;
        }
        if (!Progress())
            return false;
    }
    return true;
}
} // namespace

// Reads by position and does not check the separators: "2004/03/15" has its month at 5 and its day
// at 8. "2004/03" has 7 characters, so the day stays 0.
OldDate ParseOldDate(const QByteArray& text)
{
    OldDate d;
    d.year = ParseOldNumber(text.left(4));
    if (text.size() > 4)
        d.month = ParseOldNumber(text.mid(5, 2));
    if (text.size() >= 8)
        d.day = ParseOldNumber(text.mid(8, 2));
    return d;
}

int32_t ParseOldNumber(const QByteArray& text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    // Unsigned, because signed overflow would be undefined: "3000000000" comes out as -1294967296.
    uint32_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10u + uint32_t(text[i] - '0'); // wraps as the old 32-bit reading did
    return int32_t(negative ? 0u - value : value);
}

OldFileFacts ParseFileFacts(const QByteArray& text)
{
    OldFileFacts f;
    // The cast undoes the sign, so that sizes from 2 GiB up to 4 GiB survive: -1294967296 becomes
    // 3000000000 again.
    f.size = uint32_t(ParseOldNumber(text.mid(0, 10)));
    // Columns of ten characters with one between them, starting at 11, 22 and 33.
    for (int i = 0; i < 3; ++i)
        f.times[i] = int64_t(ParseOldNumber(text.mid(11 + 11 * i, 10))); // sign-extended
    f.attributes = ParseOldNumber(text.mid(44, 3));
    return f;
}

int RunConversion(const QString& oldPath, const QString& intermediatePath, const QByteArray& key,
                  CConverterLink& link)
{
    return CConversion(key, link).Run(oldPath, intermediatePath);
}
