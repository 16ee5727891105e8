// KolmJetCheck <file>: reads a Jet file as the program is about to read it
// (the catalogue, then every user table row by row) and says by its exit code
// whether the file can be worked on: 0 yes, 1 no (damaged), 2 wrong usage,
// 3 no Jet file.
//
// The program hands over the file it has open, as /proc/self/fd/N of the
// descriptor this process inherits, so that both read the same file whatever
// its name points at meanwhile.
//
// libmdb may loop or allocate without end on some damaged files, so the
// program runs this as a child and kills it when it takes too long; before
// this starts, the program ties it to its own end and limits its processor
// time to the same. The memory it may take is limited here, before the file
// is touched. A user
// table that reads short is no reason to refuse the whole file: the program
// refuses that table when it is read. A catalogue that reads short is: the
// tables it hides would look like tables the file never had.

#include "JetText.h"

#include <sys/resource.h>

#include <cstring>
#include <memory>

namespace {

enum ExitCode { Sound = 0, Damaged = 1, Usage = 2, NotJet = 3 };

const rlim_t kAddressSpace = rlim_t(256) << 20;
// Where every Jet file keeps the definition of its system table of objects.
const unsigned long kObjectsTablePage = 2;

struct MdbCloser
{
    void operator()(MdbHandle *mdb) const { mdb_close(mdb); }
};
struct TableFreer
{
    void operator()(MdbTableDef *table) const { mdb_free_tabledef(table); }
};

void limitResources()
{
    const rlimit memory {kAddressSpace, kAddressSpace};
    setrlimit(RLIMIT_AS, &memory);
    const rlimit noCore {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
}

// Fetches every row the table gives; true when they are all the rows its
// definition counts. Pages that cannot be read end a scan early without an
// error, so a short count is the sign.
bool readsWhole(MdbTableDef *definition)
{
    const std::unique_ptr<MdbTableDef, TableFreer> table(definition);
    if (!table || !mdb_read_columns(table.get()))
        return false;
    mdb_rewind_table(table.get());
    unsigned int rows = 0;
    while (mdb_fetch_row(table.get()))
        ++rows;
    return rows == table->num_rows;
}

bool isSystemTable(MdbCatalogEntry *entry)
{
    return mdb_is_system_table(entry) || g_ascii_strncasecmp(entry->object_name, "MSys", 4) == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2)
        return Usage;
    limitResources();

    const std::unique_ptr<MdbHandle, MdbCloser> mdb(mdb_open(argv[1], MDB_NOFLAGS));
    if (!mdb)
        return NotJet;
    platform::readJetTextAsUtf8(mdb.get());
    mdb_set_bind_size(mdb.get(), platform::kJetTextBufferSize);
    const GPtrArray *catalog = mdb_read_catalog(mdb.get(), MDB_TABLE);
    if (!catalog || catalog->len == 0)
        return Damaged;

    // The catalogue is what could be read of the system table of objects: a
    // damaged page there hides whole tables without any error.
    MdbCatalogEntry objects;
    std::memset(&objects, 0, sizeof objects);
    objects.mdb = mdb.get();
    objects.object_type = MDB_TABLE;
    objects.table_pg = kObjectsTablePage;
    std::strcpy(objects.object_name, "MSysObjects");
    if (!readsWhole(mdb_read_table(&objects)))
        return Damaged;

    // Every user table is read through, so that the program never meets a
    // table on which the reader loops.
    for (guint i = 0; i < catalog->len; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(catalog, i));
        if (entry->object_type == MDB_TABLE && !isSystemTable(entry))
            readsWhole(mdb_read_table(entry));
    }
    return Sound;
}
