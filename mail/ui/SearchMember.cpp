#include "SearchMember.h"

#include <string>

#include "Cp932.h"
#include "MemberFields.h"
#include "MemberTable.h"
#include "SysUtils.h"
#include "UnitLVMMemSearch.h"
#include "UnitMM.h"
#include "WinDefs.h"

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

// Whether the text holds what (both with each doubly coded character in
// its one form: a member stored from a Shift_JIS file before imports
// unified them is found by what the user types), starting at a character
// of the text, never at the second byte of a double-byte one.
bool contains(std::string_view text, const std::string& what) {
    if (what.empty() || text.size() < what.size()) return false;
    const std::string unified = cp932::unifyVariants(text);
    const std::string_view t = unified;
    // i walks the characters from the start up to each place found.
    size_t i = 0;
    for (size_t at = t.find(what); at != std::string_view::npos; at = t.find(what, at + 1)) {
        while (i < at) i += IsDBCSLeadByte(static_cast<unsigned char>(t[i])) ? 2 : 1;
        if (i == at) return true;
    }
    return false;
}

}  // namespace

void TDoSearchMember::Execute() {
    Result->Items->Clear();
    Start->Enabled = false;
    Stop->Enabled = true;
    Status->SimpleText = "検索を開始しました。";

    const std::string name = cp932::unifyVariants(Name.std());
    const std::string mail = cp932::unifyVariants(Mail.std());
    for (int g = 0; g < GroupIDs->Count; ++g) {
        const AnsiString group = GroupIDs->Strings[g];
        TMemberTable table;
        LVM->MemberManager->ReadTable(group, table);
        LVM->OpenGroup(group);
        for (int i = 0; i < table.GetCount(); ++i) {
            const bool hit = contains(table.Field(i, TMemberFields::DispName), name) ||
                             contains(table.Field(i, TMemberFields::Mail1), mail);
            if (hit) LVM->SetMember(group, table.IDAt(i), "", 0);
        }
        LVM->CloseGroup();
        if (StopRequested && *StopRequested) break;
    }

    Start->Enabled = true;
    Stop->Enabled = false;
    Status->SimpleText = IntToStr(Result->Items->Count) + "件見つかりました。";
}
