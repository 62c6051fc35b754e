#include "converter/COldDatabase.h"

#include <QFile>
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
    return m_table && mdb_fetch_row(Table(m_table));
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
    if (i < 0 || m_lengths[size_t(i)] <= 0)
        return QString();
    const int length = std::min<int>(m_lengths[size_t(i)], int(kBindSize) - 1);
    return QString::fromUtf8(m_buffers[size_t(i)].get(), length);
}

QByteArray COldDatabase::CRows::Bytes(const QString& column) const
{
    const int i = Column(column);
    if (i < 0 || m_lengths[size_t(i)] <= 0)
        return QByteArray();
    auto* col = static_cast<MdbColumn*>(g_ptr_array_index(Table(m_table)->columns, guint(i)));
    if (col->col_type != MDB_OLE)
        return QByteArray(m_buffers[size_t(i)].get(), m_lengths[size_t(i)]);
    size_t size = 0;
    void* data = mdb_ole_read_full(Handle(m_db.m_mdb), col, &size);
    if (!data)
        return QByteArray();
    QByteArray bytes(static_cast<const char*>(data), qsizetype(size));
    g_free(data);
    return bytes;
}
