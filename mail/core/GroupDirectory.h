// The questions about groups that the member units ask: which groups a
// send to a group reaches, a group's name, the group picker, and the end
// of a member's edit in the member list. The group manager answers them
// from its group tree and installs itself here; until one is installed,
// the plain answers below hold (a group alone, no names, no picker).
#pragma once
#include "Classes.h"

class TGroupDirectory {
public:
    virtual ~TGroupDirectory() = default;

    // Clears the list and adds the group itself, then, with SubGroup,
    // every group below it in tree order (depth first, each parent before
    // its children). The plain answer: the group alone.
    virtual void GetTargetGroupIDs(const AnsiString& GroupID, bool SubGroup, TStrings* GroupIDs);
    // Whether the group exists. The plain answer: its member table file
    // exists (TMemberManager::GetGroupFileName).
    virtual bool GroupExists(const AnsiString& GroupID);
    // The group's name; the plain answer: "".
    virtual AnsiString GetGroupName(const AnsiString& GroupID);
    // A member's editor has closed: its editing mark in the member list
    // ends. The plain answer does nothing.
    virtual void EndEditMember(const AnsiString& GroupID, int MemberID);
    // The group picker with a prompt and a preselected group ("" for
    // none), without the include-subgroups box; AllowCreate lets the user
    // make a new group. True with the chosen group in GroupID; false when
    // cancelled. The plain answer cancels.
    virtual bool SelectGroup(const AnsiString& Prompt, AnsiString& GroupID, bool AllowCreate);
};

// The directory in force (never nullptr).
TGroupDirectory* GroupDirectory();
// Installs a directory (not owned); nullptr restores the plain answers.
void SetGroupDirectory(TGroupDirectory* directory);
