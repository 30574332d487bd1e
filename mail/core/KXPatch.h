// TKXPatch1: brings a data folder written by an older version up to the
// current record layout. Older versions wrote the record tables without
// the terminator byte behind each field. Run once per start, before the
// data-folder check; a current data folder is left alone.
//
// A table counts as old only when its size is a non-zero multiple of the
// old record size and its first records read as old records (valid IDs,
// the first two different), and it does not read so as current records
// (size a multiple of the current record size, valid IDs, every
// terminator of the first record NUL): a current table whose size happens
// to be a multiple of the old record size is never converted again. Only
// the size and the first two records are read, so start-up costs the same
// whatever the tables hold. Only the old tables are converted; each one's
// old file is kept in "VER104" (never overwriting a backup there).
#pragma once
#include <vector>

#include "Classes.h"

class TFileIO;

class TKXPatch1 : public TObject {
public:
    // Reads "DataPath" under "\Software\Oxleyforge\Corvane\System".
    TKXPatch1();
    ~TKXPatch1() override;
    AnsiString ClassName() const override { return "TKXPatch1"; }

    // Converts the old tables and says so once; nothing without a data
    // path or without old tables.
    void Execute();
    // No old table in the data folder (also when no data path is set).
    bool IsUpToDate();
    // Some table of DataPath + "*." + Extension is old for these
    // declarations.
    bool HasOldTables(const AnsiString& Extension, TStrings* FieldInfo);
    // Converts every old table: "Mails.qdb", the ".fdl" tables, the
    // ".gml" tables.
    void Update();

    // Whether the file holds a table of these declarations in the old
    // layout (see the top of the file).
    static bool IsOldTable(const AnsiString& Path, TStrings* FieldInfo);
    // The declarations of the three kinds of table.
    static void GetMailIndexFields(TStrings* FieldInfo);
    static void GetFolderIndexFields(TStrings* FieldInfo);
    static void GetMemberFields(TStrings* FieldInfo);

    TFileIO* FileUtility;
    AnsiString DataPath;

private:
    // The old tables among DataPath + "*." + extension (names with folder).
    void OldTables(const AnsiString& Extension, TStrings* FieldInfo, std::vector<AnsiString>& paths);
};
