// A table of fixed-width records in one file (no header):
//   record = ID (4 bytes, signed, little-endian)
//            + for each declared field: its text cut to the width, NUL
//              bytes up to and including the field's last byte
// so a record is 4 + sum(width + 1) bytes and the last byte of every field
// is a NUL terminator. Records lie in the order they were added; IDs are
// unique within a file and lie in 0..99,999.
//
// Field declarations are lines "name,width" (width in bytes, without the
// terminator). Every operation opens the file, works and closes it, so
// objects (and processes) on one file see each other's changes.
//
// The IDs of a table are kept in a cache shared by the whole process
// (UnitQDBCache.h), checked against the file before every use. A write in
// place moves the modification time on to the nanosecond, so that it
// shows also where the system's own time stamps are coarse.
//
// Reads of record bytes take a shared POSIX record lock over them, writes
// of a record or field an exclusive one, so a reader in another process
// never sees a field half-written; an append holds the whole file
// exclusively from before it takes the file's size and the free ID until
// its record is written, so appends of two processes never meet. A
// rewrite (DeleteRecord, ReplaceRecord, RenumberRepeatedIDs) holds the
// whole file exclusively until its new file has the table's name, so a
// read by ID (GetRecord, GetFieldData) and a field written in place
// (SetFieldData) look at the path once they hold their lock, and begin
// again on the new file when the name has gone to it meanwhile: neither
// reads nor writes a file that the table's name no longer names.
//
// Main thread only.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "Classes.h"

class TQuickDB : public TObject {
public:
    // Creates the file empty when missing, and removes the private files
    // of rewrites that processes now gone left beside it. A width that is
    // not a decimal number throws EConvertError to the caller.
    TQuickDB(const AnsiString& FileName, TStrings* FieldInfo);
    ~TQuickDB() override;
    AnsiString ClassName() const override { return "TQuickDB"; }

    // Appends a record with the lowest free ID; the ID, or -1 when nothing
    // was written (wrong value count, file not readable or writable, no
    // free ID, a failed write - the file is then left as it was). The
    // whole file is locked exclusively while the end and the free ID are
    // found and the record written, so that appends of several processes
    // never meet: an ID returned is a record stored.
    int AddRecord(TStrings* Values);
    void SetRecord(int ID, TStrings* Values);
    AnsiString GetFieldData(int ID, const AnsiString& FieldName);
    void SetFieldData(int ID, const AnsiString& FieldName, const AnsiString& Value);
    void GetRecord(int ID, TStrings* Values);
    void GetFieldList(const AnsiString& FieldName, TStrings* Values);
    void GetIDList(TStrings* IDs);
    // The ID of the first record whose field equals the value, letter case
    // ignored; -1 when none. Records with a negative ID (damage: no ID of
    // a table is negative) are never found.
    int GetRecordID(const AnsiString& FieldName, const AnsiString& Value);
    int GetRecordIndex(int ID);
    bool IsExistID(int ID);
    int GetRecordCount();
    // Writes the table without the record under a private name beside it,
    // flushes it and renames it over the table. False (table unchanged)
    // when the ID is absent or anything fails.
    bool DeleteRecord(int ID);
    int GetNewID();
    // Converts a table written without the terminator bytes. The old file
    // is kept in the folder "VER104" beside it (an existing backup there is
    // never overwritten: the new one then gets the name + "." + a number).
    void UpdateDB();

    // Deletes the record of OldID and appends Values under the lowest ID
    // free after the deletion, as one replacement of the file: afterwards
    // the table holds exactly what DeleteRecord then AddRecord would have
    // left, and on failure (-1) it is unchanged.
    int ReplaceRecord(int OldID, TStrings* Values);
    // GetRecordID and GetRecord of its result in one reading of the file:
    // the ID of the first record whose field equals the value (letter case
    // ignored), its fields in Values; -1 and an empty list when none.
    int FindRecord(const AnsiString& FieldName, const AnsiString& Value, TStrings* Values);
    // Every complete record's bytes in file order (count x record size);
    // false when the file cannot be read.
    bool ReadAllRecords(std::string& Bytes);
    // The bytes of the complete records at positions First.. First+Count-1
    // (those the file holds) in file order, read in one piece without the
    // table's IDs: a page of a large table costs its own records only.
    // False when the file cannot be read.
    bool ReadRecords(int First, int Count, std::string& Bytes);
    // The bytes of one record as AddRecord writes them; Values must hold a
    // value per field.
    std::string EncodeRecord(int ID, TStrings* Values) const;
    // Overwrites one field (its width, the terminator stays) inside a
    // record's bytes; false for an undeclared field.
    bool PutField(std::string& Record, const AnsiString& FieldName, const AnsiString& Value) const;
    // The text of one field inside a record's bytes (up to the first NUL).
    AnsiString TakeField(const std::string& Record, const AnsiString& FieldName) const;

    // Acting on one record that a lookup found. IDs are unique in a sound
    // table, but a damaged one (a crash of another program, files copied
    // in by hand) may hold an ID twice, and a second lookup by the ID
    // would then find another record than the first one did. So a lookup
    // gives the record's position (its index in file order) and the write
    // acts on the record there, refusing (false, -1) when that record no
    // longer holds the ID (the file changed in between). A position of -1
    // stands for the ID's first record, as the ID-only calls above take it.
    //
    // The position of the first record whose field equals the value (as
    // GetRecordID finds it) and its ID in ID; -1 (ID -1) when none.
    int FindRecordPosition(const AnsiString& FieldName, const AnsiString& Value, int& ID);
    bool SetFieldDataAt(int Position, int ID, const AnsiString& FieldName, const AnsiString& Value);
    bool DeleteRecordAt(int Position, int ID);
    int ReplaceRecordAt(int Position, int OldID, TStrings* Values);
    // The number of records whose ID (0 or more) an earlier record already
    // holds; -1 when the file cannot be read.
    int CountRepeatedIDs();
    // Gives every such record the lowest ID still free, in one rewrite of
    // the file (written aside and renamed in); the number of records
    // renumbered, or -1 (table unchanged) when the rewrite fails or no ID
    // is left.
    int RenumberRepeatedIDs();

    // A batch of work on the table: while the object lives, the table
    // stays open, the file the path names is checked once (when the batch
    // begins) and a lock over the whole file is held, shared for reading
    // or exclusive for writing. GetRecord, GetFieldData, GetRecordIndex
    // and IsExistID (and, in a writing batch, AddRecord) then cost one read
    // or write of the file each, with no status call and no lock of their
    // own; the other calls work as outside a batch.
    //
    // The lock keeps other processes' steps out until the batch ends: a
    // write of theirs waits (so a reader never sees a record or field half
    // written, in either direction), and so does a rewrite of theirs
    // (DeleteRecord, ReplaceRecord, RenumberRepeatedIDs take the whole
    // file exclusively before replacing it), so the batch never reads a
    // file that another process has already replaced: a batch that finds
    // the file it waited for replaced waits for the new one, however often
    // that happens, as a single step waits for its lock. A rewrite by this
    // process within the batch (through any object on the table) is seen
    // at the next call, which takes the new file and its lock. Keep
    // batches short - a page, a chunk of a send or an import - as other
    // processes wait for them; killed, a batch lets go of its lock with
    // the process and leaves the file as its single steps would.
    //
    // Without the lock (a file system without record locks, a file that
    // can only be read in a writing batch, a deadlock the system found)
    // Held() is false and every call works as outside a batch. A batch
    // begun while another of the same object lives does nothing.
    class Batch {
    public:
        explicit Batch(TQuickDB& db, bool write = false);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        bool Held() const;

    private:
        TQuickDB& db_;
        bool owner_ = false;
    };

    int GetRecordSize() const { return RecordSize; }
    int GetFieldPos(const AnsiString& FieldName) const;
    int GetFieldSize(const AnsiString& FieldName) const;

    AnsiString DBFileName;

private:
    // The index of the field a lookup of the name finds; -1 when none.
    int FieldOf(const AnsiString& FieldName) const;
    void CreateDBFile();
    int LocateRecord(const AnsiString& FieldName, const AnsiString& Value, std::string* record, int* position);
    void FillValues(const std::string& record, TStrings* Values);
    // EncodeRecord into a buffer the caller keeps.
    void EncodeInto(std::string& record, int ID, TStrings* Values) const;
    void SetFieldInfo(TStrings* FieldInfo);
    // Where a Shift_JIS text goes into a field: cut at the width (or at an
    // embedded NUL), NUL-padded to the width.
    static void PutText(char* dest, int width, const AnsiString& value);
    static AnsiString TextAt(const char* src, int maxBytes);
    // Shows a "Can't open" box of the operation.
    void CantOpen(const char* operation, const AnsiString& path) const;
    void Report(int line, const AnsiString& text) const;
    const std::string& NativeName();
    // The process-wide cache of this table's IDs (see the top of the file).
    std::shared_ptr<void> Cache();

    int TermSize = 1;
    int IDLimit = 1000000;
    int FieldCount = 0;
    std::vector<int> FieldSize;
    int RecordSize = 4;
    TStringList* FieldNames;
    // Per field: its byte offset in a record, and the field a lookup of its
    // name finds (the first one declared under that name).
    std::vector<int> FieldPos;
    std::vector<int> NameTarget;

    AnsiString nativeFor_;
    std::string native_;
    std::string scratch_;  // a record read by GetRecord
    std::string record_;   // a record on its way into the file (AddRecord)
    std::shared_ptr<void> cache_;
    // The batch in progress (see Batch).
    struct BatchState;
    std::unique_ptr<BatchState> batch_;
    bool BeginBatch(bool write);
    void EndBatch();
    // The batch's open table when the batch holds its lock (taken again
    // after a step of this process replaced the file or let go of it);
    // null outside a batch, or for a write in a reading one.
    BatchState* BatchTable(bool write);
};

// The resolution, in nanoseconds (1 unless set), at which the tables'
// time stamps are compared. Tests set a coarse one to stand for a system
// whose own time stamps are coarse, where a write may leave what stat
// tells unchanged.
void QDBSetTimeResolution(long long Nanoseconds);

// The benchmark's reference for the cost of an append: with false, an
// append outside a batch works as appends did before they locked the
// whole file (the end and the free ID taken without a lock, only the
// record's own bytes locked while it is written), which lets appends of
// two processes at once meet. True unless set; the programs never set it.
void QDBSetAppendLock(bool On);
