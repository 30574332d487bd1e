#include "SearchMember.h"

#include <string>

#include "MemberFields.h"
#include "MemberTable.h"
#include "SysUtils.h"
#include "UnitLVMMemSearch.h"
#include "UnitMM.h"

TDoSearchMember::TDoSearchMember(bool CreateSuspended, TLVMMemSearch* ALVM, TStrings* AGroupIDs,
                                 const AnsiString& AName, const AnsiString& AMail, TListView* AResult,
                                 TButton* AStart, TButton* AStop, TStatusBar* AStatus, const bool* AStopRequested)
    : GroupIDs(new TStringList),
      Name(AName),
      Mail(AMail),
      Result(AResult),
      Status(AStatus),
      Start(AStart),
      Stop(AStop),
      LVM(ALVM),
      StopRequested(AStopRequested) {
    if (AGroupIDs) GroupIDs->Assign(AGroupIDs);
    if (!CreateSuspended) Execute();
}

TDoSearchMember::~TDoSearchMember() { delete GroupIDs; }

namespace {

bool contains(std::string_view text, const AnsiString& what) {
    if (what.IsEmpty()) return false;
    return text.find(what.std()) != std::string_view::npos;
}

}  // namespace

void TDoSearchMember::Execute() {
    Result->Items->Clear();
    Start->Enabled = false;
    Stop->Enabled = true;
    Status->SimpleText = "検索を開始しました。";

    for (int g = 0; g < GroupIDs->Count; ++g) {
        const AnsiString group = GroupIDs->Strings[g];
        TMemberTable table;
        LVM->MemberManager->ReadTable(group, table);
        LVM->OpenGroup(group);
        for (int i = 0; i < table.GetCount(); ++i) {
            const bool hit = contains(table.Field(i, TMemberFields::DispName), Name) ||
                             contains(table.Field(i, TMemberFields::Mail1), Mail);
            if (hit) LVM->SetMember(group, table.IDAt(i), "", 0);
        }
        LVM->CloseGroup();
        if (StopRequested && *StopRequested) break;
    }

    Start->Enabled = true;
    Stop->Enabled = false;
    Status->SimpleText = IntToStr(Result->Items->Count) + "件見つかりました。";
}
