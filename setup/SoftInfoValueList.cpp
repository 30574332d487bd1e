/*
 * Holds the product's version values as 1032-byte records. The constructor seeds nine named
 * defaults, LoadFromFile replaces them with a file's records, and GetValue looks a value up by id
 * through FindKey.
 */
#include "SoftInfoValueList.h"

namespace {

struct DefaultValue {
    const char* name;
    const char* label;
    const char* hint;
};

// The order sets the ids: CompanyName gets 1, ProductName 7 and ProductVersion 8, which are the
// ids the header names, so reordering the table breaks those lookups.
const DefaultValue defaults[] = {
    {"Comments", "コメント", "ソフトウェアのコメントを入力してください。例:Sample Soft"},
    {"CompanyName", "会社名（発行元）", "ソフトウェアの配布元の会社名を入力してください。:Sample Company "},
    {"FileDescription", "ファイルの解説", ""},
    {"FileVersion", "ファイルバージョン", ""},
    {"InternalName", "内部名", ""},
    {"LegalCopyright", "著作権情報", ""},
    {"OriginalFilename", "オリジナルファイル名", ""},
    {"ProductName", "製品名", ""},
    {"ProductVersion", "製品バージョン", ""},
};

}  // namespace

void TSoftInfoValue::Read(const char* p) {
    ID = taskrecord::ReadInt16(p);
    // The offsets follow the 2-byte id and four 256-byte fields (2, 258, 514, 770), so bytes 1026
    // to 1031 are not read.
    taskrecord::ReadText(Name, sizeof Name, p + 2);
    taskrecord::ReadText(Label, sizeof Label, p + 258);
    taskrecord::ReadText(Value, sizeof Value, p + 514);
    taskrecord::ReadText(Hint, sizeof Hint, p + 770);
}

TSoftInfoValueList::TSoftInfoValueList() {
    std::int16_t id = 0;
    for (const DefaultValue& d : defaults) {
        TSoftInfoValue* r = Append();
        r->ID = id++;
        taskrecord::SetText(r->Name, sizeof r->Name, d.name);
        taskrecord::SetText(r->Label, sizeof r->Label, d.label);
        // Value stays as Append left it; a label or hint longer than 255 bytes is cut at a whole
        // character by SetText.
        taskrecord::SetText(r->Hint, sizeof r->Hint, d.hint);
    }
}

bool TSoftInfoValueList::LoadFromFile(const AnsiString& Path) {
    Clear();
    return ReadRecords(Path);
}

TSoftInfoValue* TSoftInfoValueList::Append() { return AppendRecord(); }

TSoftInfoValue* TSoftInfoValueList::FindKey(int ID) const {
    for (TSoftInfoValue* r = Head; r != Tail; r = r->Next)
        if (r->ID == ID) return r;
    return nullptr;
}

AnsiString TSoftInfoValueList::GetValue(int ID) const {
    TSoftInfoValue* r = FindKey(ID);
    return r ? AnsiString(r->Value) : AnsiString();
}
