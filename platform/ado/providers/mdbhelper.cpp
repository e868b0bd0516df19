// Reads an Access file with mdbtools for the Access provider, in a process of its own: a damaged file
// that makes the library fail or crash ends this process only, and the provider reports it.
//
// Usage: sondrel-mdb-helper <file> tables | columns <table> | indexes <table> | rows <table>
// Output: one record a line, fields separated by tabs; in a field "\\", "\t", "\n", "\r" are escaped
// with a backslash and "\N" stands for Null.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// glib's C++ parts must be seen outside the C block that mdbtools.h opens around its includes.
#include <glib.h>
#include <mdbtools.h>

namespace {

void put(const char *text, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        const char c = text[i];
        switch (c) {
        case '\\':
            fputs("\\\\", stdout);
            break;
        case '\t':
            fputs("\\t", stdout);
            break;
        case '\n':
            fputs("\\n", stdout);
            break;
        case '\r':
            fputs("\\r", stdout);
            break;
        default:
            fputc(c, stdout);
        }
    }
}

void put(const char *text)
{
    put(text, strlen(text));
}

void putHex(const unsigned char *bytes, size_t length)
{
    static const char digits[] = "0123456789abcdef";
    for (size_t i = 0; i < length; ++i) {
        fputc(digits[bytes[i] >> 4], stdout);
        fputc(digits[bytes[i] & 15], stdout);
    }
}

MdbTableDef *openTable(MdbHandle *mdb, const char *name)
{
    MdbTableDef *table = mdb_read_table_by_name(mdb, const_cast<gchar *>(name), MDB_TABLE);
    if (!table) {
        fprintf(stderr, "no such table: %s\n", name);
        return nullptr;
    }
    mdb_read_columns(table);
    return table;
}

MdbColumn *column(MdbTableDef *table, unsigned i)
{
    return static_cast<MdbColumn *>(g_ptr_array_index(table->columns, i));
}

int tables(MdbHandle *mdb)
{
    if (!mdb_read_catalog(mdb, MDB_TABLE))
        return 4;
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type != MDB_TABLE)
            continue;
        put(entry->object_name);
        fputs(mdb_is_system_table(entry) ? "\tSYSTEM TABLE\n" : "\tTABLE\n", stdout);
    }
    return 0;
}

int columns(MdbHandle *mdb, const char *name)
{
    MdbTableDef *table = openTable(mdb, name);
    if (!table)
        return 5;
    // Text sizes are bytes; Access 2000 and later keep two bytes a character.
    const int perChar = IS_JET3(mdb) ? 1 : 2;
    for (unsigned i = 0; i < table->num_cols; ++i) {
        MdbColumn *c = column(table, i);
        const int size = c->col_type == MDB_TEXT ? c->col_size / perChar : c->col_size;
        put(c->name);
        printf("\t%d\t%d\t%d\t%d\t%d\n", c->col_type, size, c->col_prec, c->col_scale,
               c->is_long_auto ? 1 : 0);
    }
    mdb_free_tabledef(table);
    return 0;
}

int indexes(MdbHandle *mdb, const char *name)
{
    MdbTableDef *table = openTable(mdb, name);
    if (!table)
        return 5;
    mdb_read_indices(table);
    for (unsigned i = 0; i < table->num_idxs; ++i) {
        auto *idx = static_cast<MdbIndex *>(g_ptr_array_index(table->indices, i));
        // Type 2 entries are the hidden halves of relationships, not indexes the user made.
        if (idx->index_type == 2)
            continue;
        for (unsigned k = 0; k < idx->num_keys; ++k) {
            const int col = idx->key_col_num[k] - 1;
            if (col < 0 || unsigned(col) >= table->num_cols)
                continue;
            put(idx->name);
            fputc('\t', stdout);
            put(column(table, unsigned(col))->name);
            printf("\t%u\t%d\t%d\t%d\n", k + 1, idx->index_type == 1 ? 1 : 0,
                   (idx->flags & MDB_IDX_UNIQUE) ? 1 : 0, idx->key_col_order[k] ? 1 : 0);
        }
    }
    mdb_free_tabledef(table);
    return 0;
}

int rows(MdbHandle *mdb, const char *name)
{
    MdbTableDef *table = openTable(mdb, name);
    if (!table)
        return 5;
    const unsigned n = table->num_cols;
    std::vector<std::vector<char>> values(n);
    std::vector<int> lengths(n);
    for (unsigned i = 0; i < n; ++i) {
        values[i].assign(size_t(MDB_BIND_SIZE) * 4, 0);
        mdb_bind_column(table, int(i + 1), values[i].data(), &lengths[i]);
    }
    mdb_rewind_table(table);
    while (mdb_fetch_row(table)) {
        for (unsigned i = 0; i < n; ++i) {
            if (i)
                fputc('\t', stdout);
            MdbColumn *c = column(table, i);
            if (c->col_type == MDB_BOOL) {
                // A Yes/No field has no Null; its value is the column's null flag.
                put(values[i][0] == '1' ? "1" : "0");
                continue;
            }
            // mdbtools gives Null and a zero-length text alike; Null is by far the more common in Access.
            if (lengths[i] == 0 && c->col_type != MDB_OLE) {
                fputs("\\N", stdout);
                continue;
            }
            if (c->col_type == MDB_OLE) {
                size_t size = 0;
                void *data = mdb_ole_read_full(mdb, c, &size);
                if (data) {
                    putHex(static_cast<const unsigned char *>(data), size);
                    free(data);
                } else {
                    fputs("\\N", stdout);
                }
            } else if (c->col_type == MDB_BINARY) {
                putHex(reinterpret_cast<const unsigned char *>(values[i].data()), size_t(lengths[i]));
            } else {
                put(values[i].data(), strnlen(values[i].data(), values[i].size()));
            }
        }
        fputc('\n', stdout);
    }
    mdb_free_tabledef(table);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: %s <file> tables|columns|indexes|rows [table]\n", argv[0]);
        return 2;
    }
    MdbHandle *mdb = mdb_open(argv[1], MDB_NOFLAGS);
    if (!mdb) {
        fprintf(stderr, "not an Access database\n");
        return 3;
    }
    mdb_set_date_fmt(mdb, "%Y-%m-%d %H:%M:%S");
    mdb_set_bind_size(mdb, MDB_BIND_SIZE * 4);
    mdb_set_boolean_fmt_numbers(mdb);
    const std::string command = argv[2];
    int rc = 2;
    if (command == "tables")
        rc = tables(mdb);
    else if (argc >= 4 && command == "columns")
        rc = columns(mdb, argv[3]);
    else if (argc >= 4 && command == "indexes")
        rc = indexes(mdb, argv[3]);
    else if (argc >= 4 && command == "rows")
        rc = rows(mdb, argv[3]);
    fflush(stdout);
    mdb_close(mdb);
    return rc;
}
