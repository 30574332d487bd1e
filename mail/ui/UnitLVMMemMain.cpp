#include "UnitLVMMemMain.h"

#include "SysUtils.h"
#include "UnitMM.h"

TLVMMemMain::TLVMMemMain(TListView* AListView, const AnsiString& AItemName)
    : TLVMMembers(AListView, AItemName), DeleteList(new TStringList) {}

TLVMMemMain::~TLVMMemMain() { delete DeleteList; }

bool TLVMMemMain::DeleteID(const AnsiString& ID, bool Complete) {
    (void)Complete;
    DeleteList->Add(ID);
    return true;
}

void TLVMMemMain::DeletedItems() {
    TLVMMembers::DeletedItems();
    // The rows are all of the group shown: their members go with one
    // rewrite of its table.
    TStringList members;
    for (int i = 0; i < DeleteList->Count; ++i) {
        AnsiString group;
        int member = -1;
        if (SplitItemID(DeleteList->Strings[i], group, member) && group == GroupID) members.Add(IntToStr(member));
    }
    DeleteList->Clear();
    if (members.Count > 0) MemberManager->DeleteMembers(GroupID, &members);
    Refresh();
}
