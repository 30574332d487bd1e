#include "UnitMM.h"

#include <memory>

#include "Forms.h"
#include "InfoBox.h"
#include "GroupDirectory.h"
#include "MailEdit.h"
#include "MainPaths.h"
#include "MemberFields.h"
#include "MemberTable.h"
#include "SysUtils.h"
#include "UnitDM.h"
#include "UnitPersonalInfo.h"
#include "UnitQDB.h"


TMemberManager::TMemberManager(TObject* Owner)
    : FieldDefs(new TStringList), MailEdit(new TMailEdit), owner_(Owner) {
    // The layout of the member form, without building the form.
    TMemberFields::GetFieldDefs(FieldDefs);
}

TMemberManager::~TMemberManager() {
    delete MailEdit;
    delete FieldDefs;
}

AnsiString TMemberManager::GetGroupFileName(const AnsiString& GroupID) {
    AnsiString dataPath = MainPaths ? MainPaths->DataPath : AnsiString();
    return dataPath + GroupID + ".gml";
}

int TMemberManager::AddMember(const AnsiString& GroupID, TStrings* Values) {
    TQuickDB table(GetGroupFileName(GroupID), FieldDefs);
    return table.AddRecord(Values);
}

void TMemberManager::SetMember(const AnsiString& GroupID, int MemberID, TStrings* Values) {
    TQuickDB table(GetGroupFileName(GroupID), FieldDefs);
    table.SetRecord(MemberID, Values);
}

void TMemberManager::GetMember(const AnsiString& GroupID, int MemberID, TStrings* Values) {
    TQuickDB table(GetGroupFileName(GroupID), FieldDefs);
    table.GetRecord(MemberID, Values);
}

void TMemberManager::DeleteMember(const AnsiString& GroupID, int MemberID) {
    TQuickDB table(GetGroupFileName(GroupID), FieldDefs);
    table.DeleteRecord(MemberID);
}

void TMemberManager::DeleteMembers(const AnsiString& GroupID, TStrings* MemberIDs) {
    TQuickDB table(GetGroupFileName(GroupID), FieldDefs);
    for (int i = 0; i < MemberIDs->Count; ++i) table.DeleteRecord(StrToIntDef(MemberIDs->Strings[i], -1));
}

bool TMemberManager::MoveMembers(TStrings* MemberIDs, const AnsiString& SourceGroupID,
                                 const AnsiString& TargetGroupID) {
    TQuickDB source(GetGroupFileName(SourceGroupID), FieldDefs);
    TQuickDB target(GetGroupFileName(TargetGroupID), FieldDefs);
    TMemberTable members;
    if (!members.Load(source.DBFileName)) {
        InfoBox("メンバーを移動できません。移動元のグループを読み込めません。\r\n" + source.DBFileName);
        return false;
    }
    TStringList values;
    for (int i = 0; i < MemberIDs->Count; ++i) {
        int member = StrToIntDef(MemberIDs->Strings[i], -1);
        int index = members.IndexOf(member);
        if (index < 0) continue;  // no longer in the source: nothing to move
        members.GetValues(index, &values);
        // Into the target first: until the copy is there, the member stays
        // where it was.
        if (target.AddRecord(&values) < 0) {
            InfoBox("メンバーを移動先のグループに追加できませんでした。移動を中止します。\r\n" + target.DBFileName);
            return false;
        }
        if (!source.DeleteRecord(member)) {
            InfoBox("メンバーを移動元のグループから削除できませんでした。移動を中止します。\r\n"
                   "このメンバーは移動先のグループにも登録されています。\r\n" +
                   source.DBFileName);
            return false;
        }
    }
    return true;
}

int TMemberManager::GetMemberCount(const AnsiString& GroupID) {
    TQuickDB table(GetGroupFileName(GroupID), FieldDefs);
    return table.GetRecordCount();
}

void TMemberManager::GetMemberIDList(const AnsiString& GroupID, TStrings* MemberIDs) {
    TQuickDB table(GetGroupFileName(GroupID), FieldDefs);
    table.GetIDList(MemberIDs);
}

void TMemberManager::GetRecipientKeys(const AnsiString& GroupID, bool SubGroup, TStrings* Keys) {
    Keys->Clear();
    TStringList groups;
    GroupDirectory()->GetTargetGroupIDs(GroupID, SubGroup, &groups);
    TStringList ids;
    Keys->BeginUpdate();
    for (int g = 0; g < groups.Count; ++g) {
        AnsiString group = groups.Strings[g];
        GetMemberIDList(group, &ids);
        // Each key built in the one string behind the group's prefix.
        AnsiString key = group + ",";
        const size_t prefix = key.std().size();
        for (int i = 0; i < ids.Count; ++i) {
            key.std().resize(prefix);
            key.std() += ids.Strings[i].std();
            Keys->Add(key);
        }
    }
    Keys->EndUpdate();
}

AnsiString TMemberManager::GetMailAddress(TQuickDB* Table, int MemberID) {
    for (int n = 0; n < 5; ++n) {
        AnsiString field = TMemberFields::FieldID(TMemberFields::Mail1 + 2 * n);
        AnsiString address = Table->GetFieldData(MemberID, field);
        if (MailEdit->PassesAddressRules(address)) return address;
    }
    return AnsiString();
}

AnsiString TMemberManager::GetMailAddress(TMemberTable& Table, int Index) {
    for (int n = 0; n < 5; ++n) {
        std::string_view field = Table.Field(Index, TMemberFields::Mail1 + 2 * n);
        if (IsSendableAddress(field)) return AnsiString(field);
    }
    return AnsiString();
}

bool TMemberManager::IsSendableAddress(std::string_view Address) {
    // The check refuses an address for the first of its rules that fails;
    // whichever it is, the answer is no, so the rules are tested together:
    // not empty, an "@" neither first nor last, a ".", no ",", no
    // double-byte character (a text without lead bytes is searched byte by
    // byte as the check searches it by character). Blanks and angle
    // brackets pass: the member keeps this address, and the send engine
    // logs it as illegal and skips the member rather than sending to one
    // of its other addresses.
    if (Address.empty()) return false;
    size_t at = std::string_view::npos;
    bool dot = false;
    for (size_t i = 0; i < Address.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(Address[i]);
        if (c == ',' || IsDBCSLeadByte(c)) return false;
        if (c == '@' && at == std::string_view::npos) at = i;
        else if (c == '.') dot = true;
    }
    return at != std::string_view::npos && dot && at != 0 && at + 1 != Address.size();
}

bool TMemberManager::ReadTable(const AnsiString& GroupID, TMemberTable& Table) {
    return Table.Load(GetGroupFileName(GroupID));
}

void TMemberManager::SplitRecipientKey(const AnsiString& Key, AnsiString& GroupID, int& MemberID) {
    const std::string& key = Key.std();
    size_t comma = key.find(',');
    if (comma == std::string::npos) {
        GroupID = Key;
        MemberID = -1;
        return;
    }
    size_t end = key.find(',', comma + 1);
    std::string_view number(key);
    number = number.substr(comma + 1, end == std::string::npos ? std::string::npos : end - comma - 1);
    if (!number.empty() && number.size() <= 9 &&
        number.find_first_not_of("0123456789") == std::string_view::npos) {
        // Plain decimal, as every key holds: read without a copy.
        int id = 0;
        for (char c : number) id = id * 10 + (c - '0');
        MemberID = id;
    } else {
        MemberID = StrToIntDef(AnsiString(number), -1);
    }
    GroupID.std().assign(key, 0, comma);  // last: Key may be GroupID itself
}

void TMemberManager::ExtractMemberIDs(TStrings* Keys, TStrings* MemberIDs) {
    MemberIDs->Clear();
    for (int i = 0; i < Keys->Count; ++i) {
        AnsiString key = Keys->Strings[i];
        int comma = key.Pos(",");
        AnsiString rest = comma > 0 ? key.SubString(comma + 1, key.Length()) : AnsiString();
        int next = rest.Pos(",");
        if (next > 0) rest = rest.SubString(1, next - 1);
        MemberIDs->Add(rest);
    }
}

int TMemberManager::CreateMemberProcedure(AnsiString& GroupID) {
    AnsiString group = GroupID;
    if (!GroupDirectory()->SelectGroup("メンバーの属するグループを選択してください。", group, true)) return -1;
    GroupID = group;
    if (GroupID.IsEmpty()) {
        InfoBox("KX TMemberManager::CreateMemberProcedure グループ名が不正です(NULL)。");
        return -1;
    }
    std::unique_ptr<TPersonalInfo> form(new TPersonalInfo(Application, "メンバーの新規作成"));
    form->EditMode = 0;
    form->RubiZen = DM ? DM->RubiZen : false;
    form->ShowModal();
    if (!form->Accepted) return -1;
    return AddMember(GroupID, form->Values);
}

void TMemberManager::EditMemberProcedure(const AnsiString& GroupID, int MemberID) {
    std::unique_ptr<TPersonalInfo> form(new TPersonalInfo(Application, "メンバーの編集"));
    form->EditMode = 1;
    GetMember(GroupID, MemberID, form->Values);
    form->RubiZen = DM ? DM->RubiZen : false;
    form->ShowModal();
    GroupDirectory()->EndEditMember(GroupID, MemberID);
    if (form->Accepted) SetMember(GroupID, MemberID, form->Values);
}
