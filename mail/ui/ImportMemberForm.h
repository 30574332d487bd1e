// TImportMember: the CSV import wizard for members. The user picks a CSV
// file, assigns its columns to the member fields, chooses the group on
// the third page (the group chooser, which may create a new group) and
// the first record to import; each record becomes one member of the
// group, its display name completed from the name fields when empty.
//
//     TImportMember* w = new TImportMember(this);
//     TStringList fields;
//     TMemberFields::GetParamStrList(&fields);
//     w->SetOnClose([w] { ... free w later ... });
//     w->Execute("メンバーのインポート", &fields);
//
// The base wizard counts the records stored and refused and reports both
// at the end.
#pragma once
#include <memory>

#include "CSVImportForm.h"

class TMemberManager;
class TPersonalInfo;
class TQuickDB;
class TSelectGroup;

class TImportMember : public TCSVImport {
public:
    explicit TImportMember(TComponent* AOwner);
    ~TImportMember() override;
    AnsiString ClassName() const override { return "TImportMember"; }

    // GroupID = the chosen group; false (the chooser said why) when none.
    bool SelectTargetProcedure() override;
    // Completes the display name and appends the member to GroupID; false
    // when the member table refused it.
    bool ImportRecord(TStrings* Values) override;

    void FormShow(TObject* Sender);
    void FormDestroy(TObject* Sender);

    AnsiString GroupID;
    TMemberManager* MemberManager;
    TPersonalInfo* PersonalInfo;
    TSelectGroup* SelectGroup;

private:
    // The group's member table, declared once for a whole import (each
    // record is still appended and flushed on its own).
    std::unique_ptr<TQuickDB> table_;
    AnsiString tableGroup_;
};
