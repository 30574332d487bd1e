// Member tables of the benchmarks: member n has the family name sei + n,
// the display name sei + n + " " + given, the address "taro<n>@example.jp"
// and the memo given; every other field is empty.
#pragma once
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "MemberFields.h"
#include "UnitQDB.h"
#include "vcl.h"

namespace bench {

// Member id's record as the table lays it out (v: a list to fill, reused).
inline std::string MemberRecord(const TQuickDB& table, TStringList& v, int id, const std::string& sei,
                                const std::string& given, const char* memo = "") {
    v.Clear();
    for (int i = 0; i < TMemberFields::Count; ++i) v.Add("");
    const std::string n = std::to_string(id);
    v.Strings[TMemberFields::Sei] = (sei + n).c_str();
    v.Strings[TMemberFields::DispName] = (sei + n + " " + given).c_str();
    v.Strings[TMemberFields::Mail1] = ("taro" + n + "@example.jp").c_str();
    v.Strings[TMemberFields::Memo] = memo;
    return table.EncodeRecord(id, &v);
}

// Writes a table of members 0..count-1 to path in pieces of a megabyte.
// The record layout comes from decl, through a table object on a scratch
// file beside path that is removed afterwards.
inline void WriteMemberTable(const std::string& path, TStrings* decl, int count, const std::string& sei,
                             const std::string& given) {
    const std::string layout = path + ".layout";
    {
        TQuickDB table(AnsiString(layout), decl);
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) std::abort();
        TStringList v;
        std::string bytes;
        for (int id = 0; id < count; ++id) {
            bytes += MemberRecord(table, v, id, sei, given);
            if (bytes.size() >= (1 << 20) || id + 1 == count) {
                if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
                bytes.clear();
            }
        }
        ::close(fd);
    }
    ::unlink(layout.c_str());
}

}  // namespace bench
