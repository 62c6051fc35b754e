// The old diary database (a Jet 4.0 file), read with mdbtools' libmdb, opened read-only. Tables and
// columns are found by name; a table or column the file does not have reads as empty.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class COldDatabase
{
public:
    COldDatabase();
    ~COldDatabase();
    COldDatabase(const COldDatabase&) = delete;
    COldDatabase& operator=(const COldDatabase&) = delete;

    bool Open(const QString& path);
    void Close();
    bool HasTable(const QString& name);
    // True once anything of the file could not be read whole: a file that is not a whole number of
    // pages, a table whose rows end before the count it declares, a memo or long binary value that
    // ends before its declared length. libmdb itself only skips what it cannot read.
    bool Damaged() const { return m_damaged; }

    // The rows of one table in the order the file stores them.
    class CRows
    {
    public:
        CRows(COldDatabase& db, const QString& table);
        ~CRows();
        CRows(const CRows&) = delete;
        CRows& operator=(const CRows&) = delete;
        bool Exists() const { return m_table != nullptr; }
        // The row count the table declares (0 for a missing table).
        uint64_t Count() const;
        // False at the end; an end before Count() rows marks the database damaged.
        bool Next();
        // The value of a column as text: numbers in decimal, empty for NULL or an unknown column.
        QString Text(const QString& column) const;
        // The raw bytes of a long binary column.
        QByteArray Bytes(const QString& column) const;

    private:
        int Column(const QString& name) const;
        // The length a memo or long binary value declares in its row, -1 for other columns or NULL.
        int64_t DeclaredLength(int column) const;
        COldDatabase& m_db;
        void* m_table = nullptr;
        uint64_t m_fetched = 0;
        std::vector<QString> m_names;
        std::vector<std::unique_ptr<char[]>> m_buffers;
        std::vector<int> m_lengths;
    };

private:
    void* m_mdb = nullptr;
    bool m_damaged = false;
};
