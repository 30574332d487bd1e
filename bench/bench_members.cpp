// Speed of the work a send does for every member of a group: the
// recipient keys of a 100,000-member group with two subgroups, then for
// each member the address it is sent to and its subject and body with
// every tag expanded, each group's member table read once. Set against
// reading the same member tables once sequentially in the same run (the
// floor). Counters:
//   op_s, floor_s     seconds of the operation and of its floor
//   ratio             op_s / floor_s (the aim: within 5)
//   us_per_member     microseconds of the operation per member
// Environment: CORVANE_BENCH_DIR (folder for the files; default $TMPDIR
// or /tmp).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "BenchCheck.h"
#include "BenchClock.h"
#include "GroupDirectory.h"
#include "MainPaths.h"
#include "MemberFields.h"
#include "MemberTable.h"
#include "TagEditorForm.h"
#include "TagExpander.h"
#include "UnitMM.h"
#include "UnitQDB.h"
#include "BenchDir.h"
#include "vcl.h"

namespace {

using bench::Clock;
using bench::Since;

// The group and its subgroups, with their members: 100,000 in all.
const std::vector<std::pair<std::string, int>> kGroups = {
    {"N_ROOT", 50000}, {"N_SUB1", 30000}, {"N_SUB11", 5000}, {"N_SUB2", 15000}};
constexpr int kMembers = 100000;

using bench::Dir;

// N_ROOT: N_SUB1 (with N_SUB11 below it), N_SUB2.
class BenchTree : public TGroupDirectory {
public:
    void GetTargetGroupIDs(const AnsiString& GroupID, bool SubGroup, TStrings* GroupIDs) override {
        GroupIDs->Clear();
        GroupIDs->Add(GroupID);
        if (SubGroup && GroupID == "N_ROOT")
            for (const char* g : {"N_SUB1", "N_SUB11", "N_SUB2"}) GroupIDs->Add(g);
    }
};

// A member as people fill them in: names and readings, two addresses
// (the first one sometimes mistyped), a Web page, an address and a memo.
void MemberValues(TStringList& v, int n) {
    char num[16];
    std::snprintf(num, sizeof num, "%06d", n);
    std::string id = num;
    v.Clear();
    for (int i = 0; i < TMemberFields::Count; ++i) v.Add("");
    v.Strings[TMemberFields::Sei] = "山田" + id;
    v.Strings[TMemberFields::Mei] = "太郎";
    v.Strings[TMemberFields::SeiRubi] = "ﾔﾏﾀﾞ";
    v.Strings[TMemberFields::MeiRubi] = "ﾀﾛｳ";
    v.Strings[TMemberFields::DispName] = "山田" + id + " 太郎";
    v.Strings[TMemberFields::Nickname] = "たろちゃん";
    v.Strings[TMemberFields::Gender] = "男";
    v.Strings[TMemberFields::Land] = "日本(81)";
    v.Strings[TMemberFields::Profile] = "営業部 課長";
    v.Strings[TMemberFields::Mail1] = n % 7 == 0 ? "taro" + id + "example.jp" : "taro" + id + "@example.jp";
    v.Strings[TMemberFields::Mail1 + 1] = "会社";
    v.Strings[TMemberFields::Mail1 + 2] = "yamada" + id + "@mobile.example.jp";
    v.Strings[TMemberFields::Mail1 + 3] = "携帯";
    v.Strings[TMemberFields::URL1] = "https://example.jp/~taro" + id + "/";
    v.Strings[TMemberFields::URL1 + 1] = "個人";
    v.Strings[TMemberFields::Zip] = "100-0001";
    v.Strings[TMemberFields::State] = "東京都";
    v.Strings[TMemberFields::City] = "千代田区";
    v.Strings[TMemberFields::Number] = "千代田1-1";
    v.Strings[TMemberFields::Building] = "コーポ千代田101";
    v.Strings[TMemberFields::Tel1] = "03-1234-5678";
    v.Strings[TMemberFields::Tel1 + 1] = "自宅電話";
    v.Strings[TMemberFields::Memo] = "前回の案内に返信あり。\r\n次回は資料を同封すること。";
}

// Writes the member tables directly (records as the table encodes them).
void EnsureTables() {
    static bool done = false;
    if (done) return;
    done = true;
    TMemberManager mm;
    TStringList values;
    int n = 0;
    for (auto& [group, count] : kGroups) {
        std::string path = mm.GetGroupFileName(group.c_str()).std();
        ::unlink(path.c_str());
        TQuickDB table(AnsiString(path), mm.FieldDefs);
        int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
        bench::Check(fd >= 0, "cannot write " + path);
        std::string bytes;
        for (int id = 0; id < count; ++id) {
            MemberValues(values, n++);
            bytes += table.EncodeRecord(id, &values);
            if (bytes.size() >= (1 << 20) || id + 1 == count) {
                bench::Check(::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()),
                             "cannot write " + path);
                bytes.clear();
            }
        }
        ::close(fd);
    }
}

// A subject and a body of some 1.5 KB that hold every tag once.
void Texts(AnsiString& subject, AnsiString& body) {
    subject = "【ご案内】<_CID_EDSei_> <_CID_EDMei_>様 新商品のお知らせ";
    AnsiString text = "<_CID_EDDispName_> 様\r\n\r\nいつもお世話になっております。\r\n";
    for (int i = 0; i < 6; ++i)
        text += "このたび新しい商品をご用意いたしました。詳しくは下記をご覧ください。ご不明な点はお問い合わせください。\r\n";
    text += "\r\n登録内容\r\n";
    for (int i = 0; i < TMemberFields::Count; ++i)
        text += AnsiString(TMemberFields::Field(i).Display) + ": " + TTagEditor::MakeTagID(TMemberFields::FieldID(i)) + "\r\n";
    text += "\r\n以上、よろしくお願いいたします。\r\n";
    body = text;
}

// Floor: the member tables read once, sequentially, 1 MB at a time.
double FloorRead() {
    TMemberManager mm;
    std::string buf(1 << 20, '\0');
    size_t total = 0;
    auto t = Clock::now();
    for (auto& [group, count] : kGroups) {
        int fd = ::open(mm.GetGroupFileName(group.c_str()).c_str(), O_RDONLY);
        ssize_t r;
        while ((r = ::read(fd, &buf[0], buf.size())) > 0) total += static_cast<size_t>(r);
        ::close(fd);
    }
    double s = Since(t);
    bench::Check(total == size_t(kMembers) * 3143, "the member tables are not 100,000 records");
    return s;
}

void BM_SendPreparation_100k(benchmark::State& state) {
    static TMainPaths paths;
    paths.SetExePath(AnsiString(Dir()));
    paths.SetDataPath(AnsiString(Dir()));
    MainPaths = &paths;
    BenchTree tree;
    SetGroupDirectory(&tree);
    EnsureTables();
    AnsiString subjectText, bodyText;
    Texts(subjectText, bodyText);
    for (auto _ : state) {
        FloorRead();  // the same page cache for both
        auto t = Clock::now();
        TMemberManager mm;
        TStringList keys;
        mm.GetRecipientKeys("N_ROOT", true, &keys);
        TTagExpander subject(subjectText), body(bodyText);
        std::map<std::string, std::unique_ptr<TMemberTable>> tables;
        size_t bytes = 0;
        int noAddress = 0;
        AnsiString lastGroup;
        std::unique_ptr<TMemberTable>* current = nullptr;
        int untagged = 0;
        for (int i = 0; i < keys.Count; ++i) {
            AnsiString group;
            int member = -1;
            mm.SplitRecipientKey(keys.Strings[i], group, member);
            if (group != lastGroup || !current) {
                lastGroup = group;
                current = &tables[group.std()];
            }
            std::unique_ptr<TMemberTable>& table = *current;
            if (!table) {
                table = std::make_unique<TMemberTable>();
                mm.ReadTable(group, *table);
            }
            int index = table->IndexOf(member);
            AnsiString address = mm.GetMailAddress(*table, index);
            if (address.IsEmpty()) ++noAddress;
            bytes += address.Length();
            const AnsiString subjectLine = TTagExpander::SubjectLine(subject.Expand(*table, index));
            const AnsiString bodyText = body.Expand(*table, index);
            bytes += subjectLine.Length() + bodyText.Length();
            // Every tag replaced: the member's name there, no tag left.
            if (i % 1000 == 0 && (subjectLine.Pos("<_CID_") || bodyText.Pos("<_CID_") || !bodyText.Pos("山田")))
                ++untagged;
        }
        double op = Since(t);
        bench::Check(keys.Count == kMembers && noAddress == 0 && untagged == 0,
                     std::to_string(keys.Count) + " members, " + std::to_string(noAddress) + " without an address, " +
                         std::to_string(untagged) + " mails with a tag left");
        benchmark::DoNotOptimize(bytes);
        double floor = FloorRead();
        state.SetIterationTime(op);
        state.counters["op_s"] = op;
        state.counters["floor_s"] = floor;
        state.counters["ratio"] = op / floor;
        state.counters["us_per_member"] = op * 1e6 / kMembers;
    }
    SetGroupDirectory(nullptr);
    MainPaths = nullptr;
}

}  // namespace

BENCHMARK(BM_SendPreparation_100k)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
