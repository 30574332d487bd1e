/*
 * Supplies the plain group answers and chooses between them and an installed directory.
 * GroupDirectory returns the installed object when one is set, and otherwise a static
 * TGroupDirectory whose methods give the plain answers. Of those answers, only GroupExists looks
 * at the disk.
 */
#include "GroupDirectory.h"

#include "FileHandle.h"
#include "FileSystem.h"
#include "UnitMM.h"

namespace {

TGroupDirectory plainDirectory;
TGroupDirectory* installed = nullptr;

}  // namespace

void TGroupDirectory::GetTargetGroupIDs(const AnsiString& GroupID, bool SubGroup, TStrings* GroupIDs) {
    (void)SubGroup;
    GroupIDs->Clear();
    GroupIDs->Add(GroupID);
}

bool TGroupDirectory::GroupExists(const AnsiString& GroupID) {
    // An empty ID never names a group, so no file name is built for it.
    if (GroupID.IsEmpty()) return false;
    TMemberManager members;
    winfs::FileStatus st;
    // A missing file, a failed status query or a folder with that name all count as no group.
    return winfs::StatusOf(members.GetGroupFileName(GroupID).std(), st) && st.isRegular;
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
