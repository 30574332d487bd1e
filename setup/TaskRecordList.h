// The common shape of the setup data lists: a singly linked list of
// fixed-size records that ends with an all-zero sentinel record holding no
// data, read from a file that is a plain sequence of records (no header,
// no count). Each list unit gives its record type R, which holds the
// fields, a link Next, the file's record size and Read (the fields from the
// record's bytes in the file).
#pragma once
#include <cstdint>
#include <string>

#include "AnsiString.h"
#include "Classes.h"

namespace taskrecord {

// The text of a record field of size bytes (zero-terminated; the rest of
// the field is not significant) copied into dst of size bytes: at most
// size - 1 bytes, cut at a whole Shift_JIS character, the rest zero. A
// field without its terminator is cut that way too.
void ReadText(char* dst, int size, const char* field);
// The same for a text of the program (used by the records built in code).
void SetText(char* dst, int size, const char* text);
// Little-endian integers of the file.
std::int32_t ReadInt32(const char* p);
std::int16_t ReadInt16(const char* p);
void PutInt32(char* p, std::int32_t v);
void PutInt16(char* p, std::int16_t v);
// The whole file's bytes; false when it cannot be opened or read.
bool ReadRecordFile(const AnsiString& Path, std::string& data);

}  // namespace taskrecord

template <class R>
class TTaskRecordList : public TObject {
public:
    TTaskRecordList() { Head = Tail = new R(); }
    ~TTaskRecordList() override {
        Clear();
        delete Tail;
    }
    TTaskRecordList(const TTaskRecordList&) = delete;
    TTaskRecordList& operator=(const TTaskRecordList&) = delete;

    // Frees every record before the sentinel.
    void Clear() {
        while (Head != Tail) {
            R* next = Head->Next;
            delete Head;
            Head = next;
        }
    }
    int GetCount() const {
        int n = 0;
        for (R* r = Head; r != Tail; r = r->Next) ++n;
        return n;
    }
    // The record at index, NULL out of range.
    R* GetItem(int index) const {
        if (index < 0) return nullptr;
        for (R* r = Head; r != Tail; r = r->Next)
            if (index-- == 0) return r;
        return nullptr;
    }

    R* Head;
    R* Tail;

protected:
    // The sentinel becomes a record (zero-filled) and a fresh sentinel
    // follows it.
    R* AppendRecord() {
        R* record = Tail;
        Tail = new R();
        record->Next = Tail;
        return record;
    }
    // Appends one record per whole record of the file, in file order; a
    // short tail is ignored. False when the file cannot be opened or read.
    bool ReadRecords(const AnsiString& Path) {
        std::string data;
        if (!taskrecord::ReadRecordFile(Path, data)) return false;
        for (size_t at = 0; at + R::Size <= data.size(); at += R::Size) AppendRecord()->Read(data.data() + at);
        return true;
    }
};
