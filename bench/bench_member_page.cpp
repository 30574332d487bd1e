// Speed of opening a large group in the member list: the group manager's
// list shows page 0 (100 rows) of a 100,000-member group on a real list
// view, reading the record identifiers and the page's records only. Set
// against reading the whole member table once sequentially in the same
// run (what reading every record would cost at the least). Counters:
//   op_s, floor_s     seconds of showing the page and of the whole read
//   ratio             op_s / floor_s (the aim: well below 1)
//   ids_s             seconds of reading the identifiers of every member
//   rows              rows shown (100)
// Environment: CORVANE_BENCH_DIR (folder for the files; default $TMPDIR
// or /tmp).
#include <benchmark/benchmark.h>

#include <QApplication>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "BenchCheck.h"
#include "BenchClock.h"
#include "BenchMembers.h"
#include "QtBenchMain.h"
#include "BenchDir.h"
#include "FormsUI.h"
#include "MainPaths.h"
#include "MemberFields.h"
#include "UnitLVMMemMain.h"
#include "UnitMM.h"
#include "UnitQDB.h"
#include "vcl.h"

namespace {

using bench::Clock;
using bench::Since;

constexpr int kMembers = 100000;
const char* kGroup = "N_LARGE";

// The member table written directly (records as the table encodes them).
void EnsureTable() {
    static bool done = false;
    if (done) return;
    done = true;
    TMemberManager mm;
    const std::string path = mm.GetGroupFileName(kGroup).std();
    bench::WriteMemberTable(path, mm.FieldDefs, kMembers, "山田", "太郎");
}

// Floor: the whole member table read once, sequentially, 1 MB at a time.
double FloorRead() {
    TMemberManager mm;
    std::string buf(1 << 20, '\0');
    auto t = Clock::now();
    int fd = ::open(mm.GetGroupFileName(kGroup).c_str(), O_RDONLY);
    if (fd < 0) std::abort();
    ssize_t r;
    size_t total = 0;
    while ((r = ::read(fd, &buf[0], buf.size())) > 0) total += static_cast<size_t>(r);
    ::close(fd);
    const double s = Since(t);
    bench::Check(total == static_cast<size_t>(kMembers) * 3143, "the floor did not read the whole table");
    return s;
}

void BM_MemberListFirstPage_100k(benchmark::State& state) {
    static TMainPaths paths;
    paths.SetExePath(AnsiString(bench::Dir()));
    paths.SetDataPath(AnsiString(bench::Dir()));
    MainPaths = &paths;
    EnsureTable();
    TForm* form = new TForm(nullptr);
    TListView* lv = new TListView(form);
    lv->Name = "LVMembers";
    lv->ViewStyle = vsReport;
    lv->SetBounds(0, 0, 400, 300);
    lv->Parent = form;
    form->Show();
    TLVMMemMain* list = new TLVMMemMain(lv, "メンバー");
    list->SetColumns("名前,150|メールアドレス,200");
    int pages = 0;
    list->SetPageEvent([&](int, int, int count, int, bool, bool) { pages = count; });
    for (auto _ : state) {
        FloorRead();  // the same page cache for both
        auto t = Clock::now();
        list->ShowGroup(kGroup, -1);
        double op = Since(t);
        bench::Check(lv->Items->Count == 100 && pages == kMembers / 100 &&
                         lv->Items->Item[0]->Caption.std().find("山田") != std::string::npos,
                     "the first page shows " + std::to_string(lv->Items->Count) + " rows of " +
                         std::to_string(pages) + " pages");
        double floor = FloorRead();
        // The part of it that reads the identifiers of every member.
        t = Clock::now();
        TStringList ids;
        TMemberManager().GetMemberIDList(kGroup, &ids);
        double idsTime = Since(t);
        bench::Check(ids.Count == kMembers, "the identifiers of every member were not read");
        state.SetIterationTime(op);
        state.counters["ids_s"] = idsTime;
        state.counters["op_s"] = op;
        state.counters["floor_s"] = floor;
        state.counters["ratio"] = op / floor;
        state.counters["rows"] = static_cast<int>(lv->Items->Count);
    }
    delete list;
    delete form;
    MainPaths = nullptr;
}
BENCHMARK(BM_MemberListFirstPage_100k)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return bench::QtBenchMain(argc, argv); }
