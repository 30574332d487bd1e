// TMemberManager: the member database. Every group owns one member table,
// the record table "<data folder><group>.gml" declared with the 45 member
// fields (TMemberFields); a member exists only in its group's table and
// its record identifier is its member identifier. Each operation opens
// the table and closes it before returning.
//
// A recipient key, group + "," + member identifier in decimal, names one
// member of one group (send tasks, member lists, searches).
//
// Work on every member of a group reads the group's table once
// (ReadTable, TMemberTable) rather than opening it per member or field.
#pragma once
#include <chrono>
#include <functional>
#include <string_view>

#include "Classes.h"

class TMailEdit;
class TMemberTable;
class TQuickDB;

class TMemberManager : public TObject {
public:
    // Owner: the member list view of the group manager or the member
    // search, otherwise nullptr; kept, never read.
    explicit TMemberManager(TObject* Owner = nullptr);
    ~TMemberManager() override;
    AnsiString ClassName() const override { return "TMemberManager"; }

    // The clock by which a rewrite's progress window is late enough to
    // show (the steady clock when empty); tests set one of their own.
    static std::function<std::chrono::steady_clock::time_point()> ProgressClock;

    AnsiString GetGroupFileName(const AnsiString& GroupID);
    // Appends a member (45 values); its new identifier, or -1.
    int AddMember(const AnsiString& GroupID, TStrings* Values);
    void SetMember(const AnsiString& GroupID, int MemberID, TStrings* Values);
    void GetMember(const AnsiString& GroupID, int MemberID, TStrings* Values);
    void DeleteMember(const AnsiString& GroupID, int MemberID);
    // Deletes each member of the list (identifiers in decimal) with one
    // safe rewrite of the table (written aside and renamed in), whatever
    // the number of members; a progress window shows once that takes
    // longer than a moment. A table that cannot be rewritten stays as it
    // was, after a message.
    void DeleteMembers(const AnsiString& GroupID, TStrings* MemberIDs);
    // Moves the members of the list, in list order, to the end of the
    // target group (they get new identifiers there). Every member is
    // appended to the target first, then all of them leave the source
    // with one safe rewrite of its table, so a failure on the way leaves
    // every member in at least one group. True when every member moved;
    // false, after a message, when one failed (when an append failed, the
    // members before it moved and the others stayed where they were).
    bool MoveMembers(TStrings* MemberIDs, const AnsiString& SourceGroupID, const AnsiString& TargetGroupID);
    int GetMemberCount(const AnsiString& GroupID);
    void GetMemberIDList(const AnsiString& GroupID, TStrings* MemberIDs);
    // The recipient keys of every member of the group and, with SubGroup,
    // of the groups below it: the group's own members first, then each
    // subgroup's in tree order, each group's in record order.
    void GetRecipientKeys(const AnsiString& GroupID, bool SubGroup, TStrings* Keys);
    // The address a member is sent to: the first of its five addresses
    // that passes the address check's presence rules; "" when none does.
    AnsiString GetMailAddress(TQuickDB* Table, int MemberID);
    // The same from a table read in one go (the member's position in it).
    AnsiString GetMailAddress(TMemberTable& Table, int Index);
    // The address check of GetMailAddress (TMailEdit::PassesAddressRules)
    // in one pass over the bytes, with the same result.
    static bool IsSendableAddress(std::string_view Address);
    // Reads the group's whole table; false when it cannot be read.
    bool ReadTable(const AnsiString& GroupID, TMemberTable& Table);
    void SplitRecipientKey(const AnsiString& Key, AnsiString& GroupID, int& MemberID);
    // The member identifier (second element) of each key.
    void ExtractMemberIDs(TStrings* Keys, TStrings* MemberIDs);
    // The interactive creation of a member in a group the user picks
    // (preselected: GroupID, which becomes the chosen group); the new
    // member's identifier, or -1.
    int CreateMemberProcedure(AnsiString& GroupID);
    void EditMemberProcedure(const AnsiString& GroupID, int MemberID);

    // The 45 table declarations, "CID_EDSei,50"... in field order.
    TStringList* FieldDefs;
    TMailEdit* MailEdit;

private:
    TObject* owner_;
};
