// Speed of bulk member edits: 200 members (every 50th) of a 10,000-member
// group deleted (TMemberManager::DeleteMembers, what the group manager's
// delete of the selected rows calls) and moved to another group
// (TMemberManager::MoveMembers, what dropping them on a group calls). Set
// against one safe rewrite of the same table in the same run: its bytes
// read, written to a private file beside it, flushed and renamed over it
// (the least a crash-safe change of the table costs). Counters:
//   delete_s, move_s, floor_s   seconds of each (best of five)
//   delete_ratio, move_ratio    each / floor_s (the aim: within 3)
// Environment: CORVANE_BENCH_DIR (folder for the files; default $TMPDIR
// or /tmp).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

#include "BenchClock.h"
#include "BenchMembers.h"
#include "BenchDir.h"
#include "FileSystem.h"
#include "MainPaths.h"
#include "MemberFields.h"
#include "UnitMM.h"
#include "UnitQDB.h"
#include "vcl.h"

namespace {

using bench::Clock;
using bench::Since;

constexpr int kMembers = 10000;
constexpr int kChosen = 200;
const char* const kSource = "N_20261214100000";
const char* const kTarget = "N_20261214100001";

// The 10,000-member table's bytes (made once).
const std::string& TableBytes(TMemberManager& mm) {
    static const std::string bytes = [&] {
        const std::string layout = bench::Dir() + "/layout.tmp";
        std::string b;
        {
            TQuickDB table(AnsiString(layout), mm.FieldDefs);
            TStringList v;
            for (int id = 0; id < kMembers; ++id) b += bench::MemberRecord(table, v, id, "山田", "太郎", "会員");
        }
        winfs::RemoveFile(layout);
        return b;
    }();
    return bytes;
}

void Reset(TMemberManager& mm) {
    if (!winfs::ReplaceFileContents(mm.GetGroupFileName(kSource).std(), TableBytes(mm))) std::abort();
    if (!winfs::ReplaceFileContents(mm.GetGroupFileName(kTarget).std(), "")) std::abort();
}

// One safe rewrite of the table: read, written aside, flushed, renamed in.
double SafeRewrite(TMemberManager& mm) {
    const std::string path = mm.GetGroupFileName(kSource).std();
    auto t = Clock::now();
    std::string bytes;
    if (!winfs::ReadWholeFile(path, bytes)) std::abort();
    winfs::ReplacementFile next;
    if (!next.Create(path) || !next.Write(bytes) || !next.Commit()) std::abort();
    return Since(t);
}

void BM_DeleteAndMove200Of10k(benchmark::State& state) {
    static TMainPaths paths;
    paths.SetExePath(AnsiString(bench::Dir() + "/"));
    paths.SetDataPath(AnsiString(bench::Dir() + "/"));
    MainPaths = &paths;
    TMemberManager mm;
    TStringList chosen;
    for (int i = 0; i < kChosen; ++i) chosen.Add(IntToStr(i * (kMembers / kChosen) + 7));
    for (auto _ : state) {
        double del = 1e9, move = 1e9, floor = 1e9;
        for (int round = 0; round < 5; ++round) {
            Reset(mm);
            floor = std::min(floor, SafeRewrite(mm));
            auto t = Clock::now();
            mm.DeleteMembers(kSource, &chosen);
            del = std::min(del, Since(t));
            if (mm.GetMemberCount(kSource) != kMembers - kChosen) std::abort();
            Reset(mm);
            t = Clock::now();
            if (!mm.MoveMembers(&chosen, kSource, kTarget)) std::abort();
            move = std::min(move, Since(t));
            if (mm.GetMemberCount(kSource) != kMembers - kChosen || mm.GetMemberCount(kTarget) != kChosen)
                std::abort();
        }
        state.SetIterationTime(del);
        state.counters["delete_s"] = del;
        state.counters["move_s"] = move;
        state.counters["floor_s"] = floor;
        state.counters["delete_ratio"] = del / floor;
        state.counters["move_ratio"] = move / floor;
    }
    MainPaths = nullptr;
}
BENCHMARK(BM_DeleteAndMove200Of10k)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
