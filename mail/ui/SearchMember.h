// TDoSearchMember: one member search over a list of groups. A member
// matches when its display name contains the name text or its first mail
// address contains the mail text (case-sensitive; an empty text never
// matches); the other addresses are not searched. The search runs on the
// main thread as soon as the object is made (unless made suspended: then
// Execute runs it); the window makes it as a temporary.
//
// Each group's member table is read once (TMemberTable); only the rows of
// hits are read again for the list. A group whose table is missing has
// no members (its table is created empty, as every member table is).
#pragma once
#include "Classes.h"
#include "ComCtrls.h"
#include "ListViews.h"
#include "StdCtrls.h"

class TLVMMemSearch;

class TDoSearchMember {
public:
    // StopRequested (may be nullptr) is read between groups.
    TDoSearchMember(bool CreateSuspended, TLVMMemSearch* ALVM, TStrings* AGroupIDs, const AnsiString& AName,
                    const AnsiString& AMail, TListView* AResult, TButton* AStart, TButton* AStop,
                    TStatusBar* AStatus, const bool* AStopRequested);
    ~TDoSearchMember();
    TDoSearchMember(const TDoSearchMember&) = delete;
    TDoSearchMember& operator=(const TDoSearchMember&) = delete;

    void Execute();

    TStringList* GroupIDs;
    AnsiString Name;
    AnsiString Mail;
    TListView* Result;
    TStatusBar* Status;
    TButton* Start;
    TButton* Stop;
    TLVMMemSearch* LVM;
    const bool* StopRequested;
};
