#pragma once

// How a Jet file's text is read, the same in the program and in the checker
// that reads the file first (jetcheck/).

// libmdb's header expects glib's types to be known already.
#include <glib.h>
#include <mdbtools.h>

#include <string>

namespace platform {

// libmdb's own default; ample for any Text column.
inline constexpr size_t kJetTextBufferSize = 16384;

// libmdb reads Jet 3 text as Windows-1252 unless told otherwise, which turns a
// Japanese file into mojibake; the file's header names its code page. Jet 4
// text is UTF-16 (read as such, so characters beyond the BMP survive).
inline void readJetTextAsUtf8(MdbHandle *mdb)
{
    std::string source = "UTF-16LE";
    if (mdb->f->jet_version == MDB_VER_JET3)
        source = "CP" + std::to_string(mdb->f->code_page ? mdb->f->code_page : 1252);
    const iconv_t converter = iconv_open("UTF-8", source.c_str());
    if (converter == iconv_t(-1))
        return; // an unknown code page: keep libmdb's own choice
    if (mdb->iconv_in != iconv_t(-1))
        iconv_close(mdb->iconv_in);
    mdb->iconv_in = converter;
}

} // namespace platform
