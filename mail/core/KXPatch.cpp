/*
 * Detects and converts record tables written without field terminators. A table's record layout
 * comes from its field declarations ("Name,width"). IsOldTable sums the widths into the old record
 * size (4-byte ID plus the widths) and the new one (plus one byte per field). It reads at most two
 * new-size records from the start of the file and tests the file against both layouts. IsUpToDate
 * and Update walk the same three groups, each with its own declarations: Mails.qdb alone, then
 * every .fdl, then every .gml. TQuickDB::UpdateDB does the conversion.
 */
#include "KXPatch.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FileIO.h"
#include "FileHandle.h"
#include "FileSystem.h"
#include "Forms.h"
#include "MemberFields.h"
#include "Registry.h"
#include "SysUtils.h"
#include "UnitQDB.h"

namespace {

// IDs of a table lie below this (TQuickDB never gives a larger one).
constexpr int32_t kIDLimit = 1000000;

// Whether a file of fileSize bytes whose first bytes are head reads as
// whole records of recordSize: the size a non-zero multiple of it, the
// first record's ID in 0..kIDLimit-1, and so the second one's when there
// is one, the two different; with terminators, the byte after each field
// of the first record is NUL. Only the start of the file is looked at, so
// the test costs the same whatever the table's size.
bool readsAsRecords(long long fileSize, const std::string& head, int recordSize, const std::vector<int>& widths,
                    bool terminators) {
    // recordSize must exceed the 4-byte ID, and the file must hold whole records only.
    if (fileSize <= 0 || recordSize <= 4 || fileSize % recordSize != 0) return false;
    const size_t r = static_cast<size_t>(recordSize);
    // head must cover two records, or the whole file when that is shorter; otherwise the ID checks
    // below would read past it.
    if (head.size() < std::min<size_t>(static_cast<size_t>(fileSize), 2 * r)) return false;
    int32_t first;
    // memcpy reads the ID in native byte order without an unaligned access.
    std::memcpy(&first, head.data(), 4);
    if (first < 0 || first >= kIDLimit) return false;
    // A one-record file has no second ID to compare.
    if (fileSize > recordSize) {
        int32_t second;
        std::memcpy(&second, head.data() + r, 4);
        if (second < 0 || second >= kIDLimit || second == first) return false;
    }
    if (!terminators) return true;
    size_t pos = 4;
    // Example: widths {50,10,10} give a new record of 77 bytes, with terminators checked at
    // offsets 54, 65 and 76. These all lie inside the first record, which head always covers.
    for (int w : widths) {
        pos += static_cast<size_t>(w);
        if (head[pos] != '\0') return false;
        pos += 1;
    }
    return true;
}

std::vector<int> widthsOf(TStrings* fieldInfo) {
    std::vector<int> widths;
    for (int i = 0; i < fieldInfo->Count; ++i) {
        AnsiString line = fieldInfo->Strings[i];
        int comma = line.Pos(",");
        // "Size,10" gives 10; a line without a comma or with an unparsable width gives 0. Pos is
        // 1-based, so the substring starts just after the comma.
        widths.push_back(comma ? StrToIntDef(line.SubString(comma + 1, line.Length()).Trim(), 0) : 0);
    }
    return widths;
}

}  // namespace

TKXPatch1::TKXPatch1() {
    FileUtility = new TFileIO;
    TRegistry reg;
    reg.RootKey = HKEY_CURRENT_USER;
    if (reg.OpenKey("\\Software\\Oxleyforge\\Corvane\\System", true)) {
        DataPath = reg.ReadString("DataPath");
        // DataPath ends in '/' so that file names can be appended directly; AnsiString indexes
        // from 1, so this tests the last character.
        if (!DataPath.IsEmpty() && DataPath[DataPath.Length()] != '/') DataPath += "/";
        reg.CloseKey();
    }
}

TKXPatch1::~TKXPatch1() { delete FileUtility; }

void TKXPatch1::GetMailIndexFields(TStrings* FieldInfo) {
    FieldInfo->Clear();
    // These widths give an old record of 74 bytes and a new one of 77.
    for (const char* f : {"ID,50", "StartPos,10", "Size,10"}) FieldInfo->Add(f);
}

void TKXPatch1::GetFolderIndexFields(TStrings* FieldInfo) {
    FieldInfo->Clear();
    for (const char* f : {"GlobalID,20", "TimeStamp,20", "FromAccountID,20", "DispFrom,30", "ToGroupID,20",
                          "SubGroup,2", "DispTo,30", "SendTime,20", "Subject,256", "DispSubject,256",
                          "ImageIndex,2"})
        FieldInfo->Add(f);
}

void TKXPatch1::GetMemberFields(TStrings* FieldInfo) { TMemberFields::GetFieldDefs(FieldInfo); }

bool TKXPatch1::IsOldTable(const AnsiString& Path, TStrings* FieldInfo) {
    std::vector<int> widths = widthsOf(FieldInfo);
    int oldSize = 4, newSize = 4;
    for (int w : widths) {
        oldSize += w;
        newSize += w + 1;
    }
    // The size and the first two records of the larger layout only.
    winfs::File file;
    if (!file.Open(Path.std(), winfs::File::ReadOnly)) return false;
    winfs::FileStatus st;
    std::string head;
    bool ok = file.Status(st) && st.isRegular;
    if (ok) {
        // At most two new-size records are read, or the whole file if it is smaller; an empty file
        // reads nothing and is rejected by readsAsRecords.
        head.resize(static_cast<size_t>(std::min<long long>(st.size, 2LL * newSize)));
        ok = head.empty() || file.ReadAt(&head[0], head.size(), 0);
    }
    file.Close();
    if (!ok) return false;
    const long long size = st.size;
    // Old means fitting the old layout and not the new one; a file that fits both is treated as
    // current and left alone.
    return readsAsRecords(size, head, oldSize, widths, false) && !readsAsRecords(size, head, newSize, widths, true);
}

void TKXPatch1::OldTables(const AnsiString& Extension, TStrings* FieldInfo, std::vector<AnsiString>& paths) {
    TStringList names;
    FileUtility->GetFileList(DataPath + "*." + Extension, &names);
    for (int i = 0; i < names.Count; ++i) {
        AnsiString path = DataPath + AnsiString(names.Strings[i]);
        if (IsOldTable(path, FieldInfo)) paths.push_back(path);
    }
}

bool TKXPatch1::HasOldTables(const AnsiString& Extension, TStrings* FieldInfo) {
    // Without a data path there is no folder to list, so no table counts as old.
    if (DataPath.IsEmpty()) return false;
    std::vector<AnsiString> paths;
    OldTables(Extension, FieldInfo, paths);
    return !paths.empty();
}

bool TKXPatch1::IsUpToDate() {
    if (DataPath.IsEmpty()) return true;
    TStringList fields;
    GetFolderIndexFields(&fields);
    if (HasOldTables("fdl", &fields)) return false;
    // The same list is reused because each Get*Fields clears it before adding.
    GetMemberFields(&fields);
    if (HasOldTables("gml", &fields)) return false;
    GetMailIndexFields(&fields);
    return !IsOldTable(DataPath + "Mails.qdb", &fields);
}

void TKXPatch1::Update() {
    if (DataPath.IsEmpty()) return;
    TStringList fields;
    GetMailIndexFields(&fields);
    std::vector<AnsiString> paths;
    // Mails.qdb is a single known file, so it is tested by name rather than listed by extension.
    if (IsOldTable(DataPath + "Mails.qdb", &fields)) paths.push_back(DataPath + "Mails.qdb");
    for (const AnsiString& p : paths) {
        // Each TQuickDB goes out of scope at the end of its loop pass, before the next table is
        // opened.
        TQuickDB db(p, &fields);
        db.UpdateDB();
    }
    paths.clear();
    GetFolderIndexFields(&fields);
    OldTables("fdl", &fields, paths);
    for (const AnsiString& p : paths) {
        TQuickDB db(p, &fields);
        db.UpdateDB();
    }
    paths.clear();
    GetMemberFields(&fields);
    OldTables("gml", &fields, paths);
    for (const AnsiString& p : paths) {
        TQuickDB db(p, &fields);
        db.UpdateDB();
    }
}

void TKXPatch1::Execute() {
    if (DataPath.IsEmpty()) return;
    // The message is shown only when something was actually converted.
    if (IsUpToDate()) return;
    Update();
    Application->MessageBox("データベースのアップデートが完了しました。", "", MB_OK | MB_ICONINFORMATION);
}
