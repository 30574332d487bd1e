#include "GroupDirectory.h"

namespace {

TGroupDirectory plainDirectory;
TGroupDirectory* installed = nullptr;

}  // namespace

void TGroupDirectory::GetTargetGroupIDs(const AnsiString& GroupID, bool SubGroup, TStrings* GroupIDs) {
    (void)SubGroup;
    GroupIDs->Clear();
    GroupIDs->Add(GroupID);
}

AnsiString TGroupDirectory::GetGroupName(const AnsiString& GroupID) {
    (void)GroupID;
    return AnsiString();
}

void TGroupDirectory::EndEditMember(const AnsiString& GroupID, int MemberID) {
    (void)GroupID;
    (void)MemberID;
}

bool TGroupDirectory::SelectGroup(const AnsiString& Prompt, AnsiString& GroupID, bool AllowCreate) {
    (void)Prompt;
    (void)GroupID;
    (void)AllowCreate;
    return false;
}

TGroupDirectory* GroupDirectory() { return installed ? installed : &plainDirectory; }

void SetGroupDirectory(TGroupDirectory* directory) { installed = directory; }
