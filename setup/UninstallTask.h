// TUninstallTask: the uninstall record "Setup.utk" in the product's
// information folder. The install writes it from the temporary files in
// Setup's folder; the uninstall reads it back into Setup's folder.
//
// Record layout: "UT" and six zero bytes (not examined when read), the
// uninstall options (1028 bytes, from offset 8), attachment records from
// 1036 to the end of the file.
#pragma once
#include <memory>

#include "AnsiString.h"
#include "Classes.h"

class TAttachmentFileList;
class TSoftInfoValueList;
class TStrings;
class TTWUninstallFileList;

class TUninstallTask : public TObject {
public:
    static constexpr int HeaderSize = 8;
    static constexpr int UninstallOptionsOffset = 8;
    static constexpr int AttachmentsOffset = 1036;

    // Folder: Setup's folder (where the temporary files lie).
    explicit TUninstallTask(const AnsiString& Folder);
    ~TUninstallTask() override;
    AnsiString ClassName() const override { return "TUninstallTask"; }

    // Reads the record's header and uninstall options, extracts its files
    // into Setup's folder (stale temporary files of the identifiers go
    // first) and LoadLists; true. A record that cannot be read, is too
    // short for its option block, or whose files could not all be written
    // is told in a box and gives false.
    bool LoadFromFile(const AnsiString& RecordPath);
    // The version values (0, when a list is given) and the path list (26).
    void LoadLists();
    // Writes the path list to its temporary file; false when it cannot.
    bool SaveLists();
    // SaveLists, then the record: "UT", six zero bytes, the uninstall
    // options and the attachments, written aside and renamed in (an
    // existing record is replaced whole or stays as it was). A record that
    // cannot be written is told in a box and gives false.
    bool SaveToFile(const AnsiString& RecordPath);
    AnsiString GetIDFileName(int ID) const;
    void DeleteTempFiles();

    // Lists files written after the record was saved (the shortcuts of the
    // install's icon page) in the record at RecordPath: each path not yet
    // listed goes before the record's folders, so that a folder is still
    // removed after its files, and a folder among them (a path ending in
    // "/", one made for those files) joins the folders, deepest first;
    // then the record is saved again. The
    // record's files are read into WorkFolder (a folder of their own, so
    // that they never replace Setup's temporary files), which is removed
    // after. False, the record as it was, when it cannot be read or
    // written.
    static bool AddWrittenFiles(const AnsiString& RecordPath, const TStrings& Paths, const AnsiString& WorkFolder);

    AnsiString Folder;
    char Header[HeaderSize] = {};
    std::unique_ptr<TTWUninstallFileList> UninstallFileList;
    std::unique_ptr<TAttachmentFileList> Attachments;
    // The program's version values that LoadLists fills (not owned).
    TSoftInfoValueList* SoftInfoValueList = nullptr;
};
