// Texts of any length under a string ID, in two files beside a base path B:
//   B + ".qdb"  the index, a record table (UnitQDB) with the fields
//               "ID,50", "StartPos,10", "Size,10" (77-byte records);
//   B + ".tdb"  the entries, one after another: "<TDBID:" + ID + ">" +
//               text + one NUL; StartPos and Size (NUL included) in the
//               index point at the entry.
// Replacing a text appends a new entry and repoints the index; the old
// entry stays as dead space until Optimize rewrites the data file.
// Offsets and sizes are 64-bit throughout (the data file may grow past
// 2 GiB); the index's 10-digit fields hold up to 9,999,999,999.
// An entry is flushed to disk before the index points at it, and a read
// checks the entry's own "<TDBID:" tag against the index record's ID: an
// index record whose entry was lost (a power cut between the two writes)
// never reads the text stored after it in that place.
// Optimize switches both files in at one commit point: the new files are
// put beside the old ones as B + ".tdb.new" and B + ".qdb.new", then the
// mark B + ".switch" is written, then both are renamed in and the mark is
// removed. Opening a store finishes a switch that has its mark and drops
// ".new" files that have none, so a store killed at any point opens as it
// was before or after the optimisation. Opening also removes the private
// files that processes now gone left beside the store's files.
// An index that holds one record number twice (damage from outside: the
// numbers are the index's own and never repeat) is given unique numbers
// again when the store opens, with a box saying so; should that fail, the
// store is read but never written, so that no write can act on the wrong
// record.
// Several processes may use one store (two users of one data folder, or
// two machines on a shared folder): SetText and Optimize hold an
// exclusive POSIX record lock over the whole data file, SetText from
// before it takes the file's size (the place of the new entry) until the
// index points at the entry, Optimize from before it reads the index until
// the new files are in. A process waiting for the lock that finds the data
// file replaced meanwhile takes the new one. Readers take no lock: an
// entry is whole before the index points at it. The index has its own
// locks (UnitQDB).
// Main thread only.
#pragma once
#include <functional>
#include <string>

#include "Classes.h"
#include "FileHandle.h"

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
    // when either fails, the ID then still reading its earlier text. An ID
    // longer than the index's ID field (50 bytes) is refused the same way:
    // it could never be found again. A data file grown past what the
    // index's fields hold takes no more texts: the box says that the store
    // is full and that an optimisation (which drops its dead entries)
    // makes room.
    bool SetText(const AnsiString& ID, const AnsiString& Text);
    // The text; the empty string (after a box) when there is none or its
    // entry cannot be read.
    AnsiString GetText(const AnsiString& ID);
    // Deletes the ID's index record (its entry stays as dead space); false
    // when the ID has none. A record with a negative record number counts
    // as none, for SetText and GetText as well.
    bool DeleteText(const AnsiString& ID);
    // StartPos and Size of the ID's entry as the index holds them (-1 for
    // a value that is no decimal number).
    bool GetTextInfo(const AnsiString& ID, long long& StartPos, long long& Size);
    // Rewrites the data file without dead entries, in index order, filling
    // the bar from Index x 100 to (Index + 1) x 100 of Count x 100. The new
    // data file and the new index are built aside and switched in together
    // at one commit point (see the top of the file); an entry that cannot
    // be read is carried over as it is. False (store unchanged) when the
    // new files cannot be written or switched in.
    // Its boxes name other functions on purpose: each failure shows the
    // box of the function whose step it is, "TQuickDB::GetFieldList Can't
    // open" (reading the index), "TTextDB::GetText ファイルの読み込みに失敗"
    // (opening the data file) and "TTextDB::SetText ファイルの読み込みに失敗"
    // (writing or switching in the new files), the texts those functions
    // show for the same fault.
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

    // For tests: called by SetText once the place of the entry is fixed
    // (under the data file's lock), right before the entry is written; an
    // empty function for none.
    static void SetAppendHook(std::function<void()> Hook);

private:
    // The data file's lock held by one call (see the top of the file),
    // let go of when the object goes.
    struct DataLock {
        winfs::File* file = nullptr;
        ~DataLock() { Release(); }
        void Release() {
            if (file) file->Unlock(0, 0);
            file = nullptr;
        }
    };
    // The data file for writing, locked in lock with st its status under
    // the lock (created again when missing, with create); nullptr when it
    // cannot be opened. On a file system without locks the file comes
    // unlocked.
    winfs::File* LockDataFile(winfs::FileStatus& st, DataLock& lock, bool create);
    static std::function<void()>& AppendHook();

    // Appends the entry to the target data file, then points the index at
    // it: with New, the ID's record is replaced (deleted and appended
    // again); without, the ID's record is repointed in place.
    bool SetText(const AnsiString& TargetPath, const AnsiString& ID, bool New, const AnsiString& Text);
    // Reads an entry from the open data file, checking its place against
    // the file's size and its tag against RecordID (the ID of the index
    // record that points at it); the boxes are GetText's, shown under ID.
    bool ReadEntry(const winfs::File& file, long long fileSize, const AnsiString& ID, const AnsiString& RecordID,
                   long long start, long long size, AnsiString& text);

    // The data file, kept open while the path names the same file (checked
    // before every use); nullptr when it cannot be opened. st: its status.
    winfs::File* DataFile(bool write, winfs::FileStatus& st);
    void CloseDataFile();

    // Makes the index's record numbers unique again (see the top of the
    // file); on failure the store is marked read-only.
    void CheckIndex();
    // Deletes the ID's records other than the one numbered Keep (-1: all).
    bool DropOtherRecords(const AnsiString& ID, int Keep);
    // False (with a box naming the operation) for a store marked read-only.
    bool Writable(const char* operation);

    // Finishes a switch of Optimize that has its mark, or drops the new
    // files of one that has none; false when a committed switch could not
    // be finished (it is tried again at the next open).
    bool Recover();
    // The committed part of a switch (the mark written), under the
    // folder's lock.
    bool FinishSwitch();
    // The paths of the switch.
    AnsiString NewDataPath() const { return DataPath + ".new"; }
    AnsiString NewIndexPath() const { return IndexPath + ".new"; }
    AnsiString SwitchPath() const { return Base + ".switch"; }
    AnsiString Folder() const;

    AnsiString Base;
    AnsiString IndexPath;
    AnsiString DataPath;
    AnsiString Marker;
    TStringList* FieldInfo;
    TQuickDB* QDB;
    TFileIO* FileIO;

    std::string dataNative_;
    winfs::File data_;
    winfs::FileStatus dataId_;
    TStringList record_;  // an index record read by GetTextInfo
    std::string entry_;   // an entry read by GetText
    bool damaged_ = false;  // an index with repeated numbers left as it was

    friend struct TextDBTestAccess;
};
