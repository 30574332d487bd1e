// TSoftInfoValueList: the version values of the product ("atSoftInfo.tmp"),
// 1032-byte records. The list starts with nine default records (ids 0 to
// 8, empty values); loading a file replaces them.
#pragma once
#include "TaskRecordList.h"

struct TSoftInfoValue {
    static constexpr int Size = 1032;
    std::int16_t ID;
    char Name[256];
    char Label[256];
    char Value[256];
    char Hint[256];
    TSoftInfoValue* Next;
    void Read(const char* p);
};

class TSoftInfoValueList : public TTaskRecordList<TSoftInfoValue> {
public:
    // The ids Setup reads.
    static constexpr int CompanyNameID = 1;
    static constexpr int ProductNameID = 7;
    static constexpr int ProductVersionID = 8;

    TSoftInfoValueList();
    AnsiString ClassName() const override { return "TSoftInfoValueList"; }
    // Clears the list, then one record per whole record of the file. False
    // when the file cannot be opened (the list then empty).
    bool LoadFromFile(const AnsiString& Path);
    // A new record at the end (zero-filled), which the caller fills.
    TSoftInfoValue* Append();
    // The first record with the id, or NULL.
    TSoftInfoValue* FindKey(int ID) const;
    // Its value; "" when no record has the id.
    AnsiString GetValue(int ID) const;
};
