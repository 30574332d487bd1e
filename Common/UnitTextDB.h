// Texts of any length under a string ID, in two files beside a base path B:
//   B + ".qdb"  the index, a record table (UnitQDB) with the fields
//               "ID,50", "StartPos,10", "Size,10" (77-byte records);
//   B + ".tdb"  the entries, one after another: "<TDBID:" + ID + ">" +
//               text + one NUL; StartPos and Size (NUL included) in the
//               index point at the entry.
// Replacing a text appends a new entry and repoints the index; the old
// entry stays as dead space until Optimize rewrites the data file.
// Main thread only; neither file is locked.
#pragma once
#include <functional>
#include <string>
#include <sys/stat.h>

#include "Classes.h"

class TFileIO;
class TQuickDB;

class TTextDB : public TObject {
public:
    // Creates the index and the data file empty when missing.
    explicit TTextDB(const AnsiString& BasePath);
    ~TTextDB() override;
    AnsiString ClassName() const override { return "TTextDB"; }

    // Stores the text under the ID, replacing an earlier one. The entry is
    // appended first and the index repointed after it; false (with a box)
    // when either fails, the ID then still reading its earlier text.
    bool SetText(const AnsiString& ID, const AnsiString& Text);
    // The text; the empty string (after a box) when there is none or its
    // entry cannot be read.
    AnsiString GetText(const AnsiString& ID);
    // Deletes the ID's index record (its entry stays as dead space).
    bool DeleteText(const AnsiString& ID);
    bool GetTextInfo(const AnsiString& ID, int& StartPos, int& Size);
    // Rewrites the data file without dead entries, in index order, filling
    // the bar from Index x 100 to (Index + 1) x 100 of Count x 100. The new
    // data file and the new index are built aside and switched in together
    // at the end; an entry that cannot be read is carried over as it is.
    // False (store unchanged) when the new files cannot be written.
    // ProgressBar is a TProgressBar (the window layer's; a template here so
    // that the store itself needs no window library).
    template <class ProgressBarT>
    bool Optimize(ProgressBarT* ProgressBar, int Count, int Index) {
        if (!ProgressBar) return Optimize(nullptr, nullptr, Count, Index);
        return Optimize([ProgressBar](int v) { ProgressBar->Max = v; },
                        [ProgressBar](int v) { ProgressBar->Position = v; }, Count, Index);
    }
    // The same, with the bar's maximum and position setters.
    bool Optimize(const std::function<void(int)>& SetMax, const std::function<void(int)>& SetPosition, int Count,
                  int Index);
    AnsiString MakeRecordText(const AnsiString& ID, const AnsiString& Text);

private:
    // Appends the entry to the target data file, then points the index at
    // it: with New, the ID's record is replaced (deleted and appended
    // again); without, the ID's record is repointed in place.
    bool SetText(const AnsiString& TargetPath, const AnsiString& ID, bool New, const AnsiString& Text);
    // Reads an entry from the open data file, checking its place against
    // the file's size; the boxes are GetText's.
    bool ReadEntry(int fd, long long fileSize, const AnsiString& ID, long long start, long long size,
                   AnsiString& text);

    // The data file's descriptor, kept while the path names the same file
    // (checked before every use); -1 when none can be opened.
    int DataFile(bool write, struct stat& st);
    void CloseDataFile();

    AnsiString IndexPath;
    AnsiString DataPath;
    AnsiString Marker;
    TStringList* FieldInfo;
    TQuickDB* QDB;
    TFileIO* FileIO;

    std::string dataNative_;
    int dataFd_ = -1;
    bool dataWritable_ = false;
    dev_t dataDev_ = 0;
    ino_t dataIno_ = 0;
    TStringList record_;  // an index record read by GetTextInfo
    std::string entry_;   // an entry read by GetText
};
