#include "UnitMM.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

#include "FileHandle.h"
#include "FileSystem.h"
#include "Forms.h"
#include "Gaugeon.h"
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

std::function<std::chrono::steady_clock::time_point()> TMemberManager::ProgressClock;

namespace {

std::chrono::steady_clock::time_point ProgressNow() {
    return TMemberManager::ProgressClock ? TMemberManager::ProgressClock() : std::chrono::steady_clock::now();
}

// The progress window of work on a whole member table, shown only once
// the work has taken longer than a moment (a small table never shows it).
class SlowWorkProgress {
public:
    SlowWorkProgress(const char* caption, const char* message)
        : caption_(caption), message_(message), start_(ProgressNow()) {}
    ~SlowWorkProgress() {
        if (handle_) gaugeon_Terminate(handle_);
    }
    SlowWorkProgress(const SlowWorkProgress&) = delete;
    SlowWorkProgress& operator=(const SlowWorkProgress&) = delete;

    // The work is done to this part (0..1).
    void At(double done) {
        if (!handle_) {
            if (shown_ || ProgressNow() - start_ < std::chrono::milliseconds(300)) return;
            shown_ = true;
            handle_ = gaugeon_Create_Form(nullptr);
            if (!handle_) return;
            gaugeon_ProgressProcedure(handle_, caption_, message_, 100, 0, 0, nullptr, nullptr);
        }
        gaugeon_SetPosition(handle_, static_cast<int32_t>(std::clamp(done, 0.0, 1.0) * 100));
    }

private:
    const char* caption_;
    const char* message_;
    std::chrono::steady_clock::time_point start_;
    bool shown_ = false;
    int32_t handle_ = 0;
};

int32_t RecordID(const char* rec) {
    const unsigned char* u = reinterpret_cast<const unsigned char*>(rec);
    return static_cast<int32_t>(static_cast<uint32_t>(u[0]) | (static_cast<uint32_t>(u[1]) << 8) |
                                (static_cast<uint32_t>(u[2]) << 16) | (static_cast<uint32_t>(u[3]) << 24));
}

// Rewrites a member table without the first record of each of the
// members: the new table is written under a private name beside it (read
// in large pieces under a shared record lock, as the table's own reads
// are), flushed and renamed over it, so the table is always either the
// old one or the new one whole; one rewrite whatever the number of
// members. Only complete records are kept. removed: how many records
// went (none: the table is left as it was). False, the table unchanged,
// when it cannot be read or the new one cannot be written.
bool RewriteWithout(const AnsiString& path, int recordSize, std::unordered_set<int32_t> members, int& removed,
                    SlowWorkProgress& progress, double from, double to) {
    removed = 0;
    winfs::File in;
    // The whole table is held exclusively while it is copied and switched,
    // as the table's own rewrites hold it: other processes' writes and
    // batches (TQuickDB::Batch) wait, so none of them is lost or reads a
    // replaced file. A table replaced while this waited is taken anew;
    // without the lock (read-only file, no locks) the copy goes on as
    // before, under record locks.
    bool whole = false;
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (!in.Open(path.std(), winfs::File::ReadWrite) && !in.Open(path.std(), winfs::File::ReadOnly)) return false;
        if (!in.Writable() || !in.Lock(0, 0, true)) break;
        winfs::FileStatus named, held;
        if (!winfs::StatusOf(path.std(), named) || !in.Status(held) || named.SameFile(held)) {
            whole = true;
            break;
        }
        in.Close();
    }
    const long long r = recordSize;
    const long long count = r > 0 ? in.Size() / r : 0;
    winfs::ReplacementFile next;
    if (!next.Create(path.std())) return false;
    const long long per = std::max<long long>(1, (1 << 20) / r);
    std::string buf, out;
    for (long long i = 0; i < count && !members.empty(); i += per) {
        const long long n = std::min(per, count - i);
        buf.resize(static_cast<size_t>(n * r));
        {
            winfs::RangeLock lock(in, i * r, whole ? 0 : n * r, false);
            if (!in.ReadAt(&buf[0], buf.size(), i * r)) return false;
        }
        out.clear();
        for (long long j = 0; j < n; ++j) {
            const char* rec = buf.data() + j * r;
            if (members.erase(RecordID(rec))) ++removed;
            else out.append(rec, static_cast<size_t>(r));
        }
        if (!next.Write(out)) return false;
        progress.At(from + (to - from) * static_cast<double>(i + n) / static_cast<double>(count));
        if (members.empty()) {
            // The rest of the table as it is, without looking at it.
            for (long long k = i + n; k < count; k += per) {
                const long long m = std::min(per, count - k);
                buf.resize(static_cast<size_t>(m * r));
                {
                    winfs::RangeLock lock(in, k * r, whole ? 0 : m * r, false);
                    if (!in.ReadAt(&buf[0], buf.size(), k * r)) return false;
                }
                if (!next.Write(buf)) return false;
                progress.At(from + (to - from) * static_cast<double>(k + m) / static_cast<double>(count));
            }
        }
    }
    if (removed == 0) {
        next.Discard();
        return true;
    }
    return next.Commit();
}

std::unordered_set<int32_t> MemberSet(TStrings* MemberIDs) {
    std::unordered_set<int32_t> set;
    set.reserve(static_cast<size_t>(MemberIDs->Count));
    for (int i = 0; i < MemberIDs->Count; ++i) {
        const int id = StrToIntDef(MemberIDs->Strings[i], -1);
        if (id >= 0) set.insert(id);
    }
    return set;
}

const char* const kProgressCaption = "メンバー";
const char* const kDeleteMessage = "メンバーを削除しています。しばらくお待ちください。";
const char* const kMoveMessage = "メンバーを移動しています。しばらくお待ちください。";

}  // namespace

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
    TStringList values;
    values.Assign(Values);
    TMemberFields::UnifyCharacters(&values);
    TQuickDB table(GetGroupFileName(GroupID), FieldDefs);
    return table.AddRecord(&values);
}

void TMemberManager::SetMember(const AnsiString& GroupID, int MemberID, TStrings* Values) {
    TStringList values;
    values.Assign(Values);
    TMemberFields::UnifyCharacters(&values);
    TQuickDB table(GetGroupFileName(GroupID), FieldDefs);
    table.SetRecord(MemberID, &values);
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
    std::unordered_set<int32_t> members = MemberSet(MemberIDs);
    if (members.empty()) return;
    TQuickDB table(GetGroupFileName(GroupID), FieldDefs);  // creates a missing table, as every operation does
    SlowWorkProgress progress(kProgressCaption, kDeleteMessage);
    int removed = 0;
    if (!RewriteWithout(table.DBFileName, table.GetRecordSize(), std::move(members), removed, progress, 0, 1))
        InfoBox("TMemberManager::DeleteMembers Can't open \n : " + table.DBFileName);
}

bool TMemberManager::MoveMembers(TStrings* MemberIDs, const AnsiString& SourceGroupID,
                                 const AnsiString& TargetGroupID) {
    TQuickDB source(GetGroupFileName(SourceGroupID), FieldDefs);
    TQuickDB target(GetGroupFileName(TargetGroupID), FieldDefs);
    std::unordered_set<int32_t> moved;
    bool ok = true;
    SlowWorkProgress progress(kProgressCaption, kMoveMessage);
    {
        TMemberTable members;
        if (!members.Load(source.DBFileName)) {
            InfoBox("メンバーを移動できません。移動元のグループを読み込めません。\r\n" + source.DBFileName);
            return false;
        }
        TStringList values;
        // The target is checked and locked once for all the members added
        // (let go of before a message is shown).
        std::optional<TQuickDB::Batch> batch;
        batch.emplace(target, true);
        for (int i = 0; i < MemberIDs->Count; ++i) {
            int member = StrToIntDef(MemberIDs->Strings[i], -1);
            int index = members.IndexOf(member);
            // No longer in the source, or named twice: nothing (more) to move.
            if (index < 0 || moved.count(member)) continue;
            members.GetValues(index, &values);
            // Into the target first: until the copy is there, the member
            // stays where it was.
            if (target.AddRecord(&values) < 0) {
                batch.reset();
                InfoBox("メンバーを移動先のグループに追加できませんでした。移動を中止します。\r\n" + target.DBFileName);
                ok = false;
                break;
            }
            moved.insert(member);
            progress.At(0.5 * (i + 1) / MemberIDs->Count);
        }
    }
    if (moved.empty()) return ok;
    // Then out of the source, every member copied in one rewrite.
    int removed = 0;
    if (!RewriteWithout(source.DBFileName, source.GetRecordSize(), std::move(moved), removed, progress, 0.5, 1)) {
        InfoBox("メンバーを移動元のグループから削除できませんでした。移動を中止します。\r\n"
                "このメンバーは移動先のグループにも登録されています。\r\n" +
                source.DBFileName);
        return false;
    }
    return ok;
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
