#include "converter/COldDatabase.h"

#include <QFile>
#include <QFileInfo>
#include <mdbtools.h>

#include <algorithm>

namespace
{
// Memos longer than libmdb's default bind size would be cut: every bound value gets this much room.
constexpr size_t kBindSize = 8 * 1024 * 1024;

MdbHandle* Handle(void* p)
{
    return static_cast<MdbHandle*>(p);
}
MdbTableDef* Table(void* p)
{
    return static_cast<MdbTableDef*>(p);
}
} // namespace

COldDatabase::COldDatabase() = default;

COldDatabase::~COldDatabase()
{
    Close();
}

bool COldDatabase::Open(const QString& path)
{
    Close();
    // Read-only: the old database is never changed, whatever happens to the conversion.
    m_mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    if (!m_mdb)
        return false;
    mdb_set_bind_size(Handle(m_mdb), kBindSize);
    // A database is a whole number of pages; a file cut anywhere else has lost part of one.
    const qint64 size = QFileInfo(path).size();
    const qint64 page = Handle(m_mdb)->fmt->pg_size;
    m_damaged = page <= 0 || size % page != 0;
    if (!mdb_read_catalog(Handle(m_mdb), MDB_TABLE)) {
        Close();
        return false;
    }
    return true;
}

void COldDatabase::Close()
{
    if (m_mdb)
        mdb_close(Handle(m_mdb));
    m_mdb = nullptr;
    m_damaged = false;
}

bool COldDatabase::HasTable(const QString& name)
{
    return CRows(*this, name).Exists();
}

COldDatabase::CRows::CRows(COldDatabase& db, const QString& table) : m_db(db)
{
    if (!db.m_mdb)
        return;
    QByteArray name = table.toUtf8();
    MdbTableDef* t = mdb_read_table_by_name(Handle(db.m_mdb), name.data(), MDB_TABLE);
    if (!t)
        return;
    if (!mdb_read_columns(t) || !t->columns) {
        mdb_free_tabledef(t);
        return;
    }
    m_table = t;
    mdb_rewind_table(t);
    m_buffers.resize(t->num_cols);
    m_lengths.assign(t->num_cols, 0);
    for (unsigned i = 0; i < t->num_cols; ++i) {
        auto* col = static_cast<MdbColumn*>(g_ptr_array_index(t->columns, i));
        m_names.push_back(QString::fromUtf8(col->name));
        m_buffers[i].reset(new char[kBindSize]);
        m_buffers[i][0] = '\0';
        mdb_bind_column(t, int(i + 1), m_buffers[i].get(), &m_lengths[i]);
    }
}

COldDatabase::CRows::~CRows()
{
    if (m_table)
        mdb_free_tabledef(Table(m_table));
}

uint64_t COldDatabase::CRows::Count() const
{
    return m_table ? Table(m_table)->num_rows : 0;
}

bool COldDatabase::CRows::Next()
{
    if (!m_table)
        return false;
    if (mdb_fetch_row(Table(m_table))) {
        ++m_fetched;
        return true;
    }
    // libmdb ends a table at the first page it cannot read, as it ends it at the last row.
    if (m_fetched < Count())
        m_db.m_damaged = true;
    return false;
}

int64_t COldDatabase::CRows::DeclaredLength(int column) const
{
    auto* col = static_cast<MdbColumn*>(g_ptr_array_index(Table(m_table)->columns, guint(column)));
    if ((col->col_type != MDB_MEMO && col->col_type != MDB_OLE) || col->cur_value_len < 12 ||
        col->cur_value_start < 0 || col->cur_value_start + 4 > int(sizeof(MdbHandle::pg_buf)))
        return -1;
    // The value's head in the row: its length in the low 30 bits, flags above.
    return int64_t(mdb_get_int32(Handle(m_db.m_mdb)->pg_buf, col->cur_value_start) & 0x3FFFFFFF);
}

int COldDatabase::CRows::Column(const QString& name) const
{
    for (size_t i = 0; i < m_names.size(); ++i)
        if (m_names[i] == name)
            return int(i);
    return -1;
}

QString COldDatabase::CRows::Text(const QString& column) const
{
    const int i = Column(column);
    if (i < 0)
        return QString();
    const int length = std::max(0, std::min<int>(m_lengths[size_t(i)], int(kBindSize) - 1));
    // A memo's declared length counts its stored bytes: two a character, or one in the compressed
    // form, and never more than a character's UTF-8. Text much shorter than half of it was cut off
    // where a page could not be read.
    const int64_t declared = DeclaredLength(i);
    if (declared > 0 && int64_t(length) * 2 + 8 < declared)
        m_db.m_damaged = true;
    return length > 0 ? QString::fromUtf8(m_buffers[size_t(i)].get(), length) : QString();
}

QByteArray COldDatabase::CRows::Bytes(const QString& column) const
{
    const int i = Column(column);
    if (i < 0 || m_lengths[size_t(i)] <= 0)
        return QByteArray();
    auto* col = static_cast<MdbColumn*>(g_ptr_array_index(Table(m_table)->columns, guint(i)));
    if (col->col_type != MDB_OLE)
        return QByteArray(m_buffers[size_t(i)].get(), m_lengths[size_t(i)]);
    const int64_t declared = DeclaredLength(i);
    size_t size = 0;
    void* data = mdb_ole_read_full(Handle(m_db.m_mdb), col, &size);
    if (declared > 0 && (!data || int64_t(size) < declared))
        m_db.m_damaged = true;
    if (!data)
        return QByteArray();
    QByteArray bytes(static_cast<const char*>(data), qsizetype(size));
    g_free(data);
    return bytes;
}
