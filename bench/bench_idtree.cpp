// Deleting the controller of a large identifier tree (TIDTreeView: it
// clears the Data of every node that points at one of its records), set
// against clearing the same tree (the floor), both in the same run.
// Counters:
//   op_s, floor_s   seconds of deleting the controller and of clearing
//                   the tree it leaves (summed over the iterations)
//   ratio           op_s / floor_s; it stays flat as the tree grows when
//                   the deletion is linear in the nodes
//   nodes           nodes of the tree
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "BenchCheck.h"
#include "BenchClock.h"
#include "QtBenchMain.h"
#include "FileSystem.h"
#include "FormsUI.h"
#include "IDTreeView.h"
#include "BenchDir.h"
#include "vcl.h"

namespace {

using bench::Clock;
using bench::Since;

using bench::Dir;

// A tree file of n nodes: a system root, folders under it, each with
// nine subfolders.
std::string TreeFile(int n) {
    const std::string path = Dir() + "/tree" + std::to_string(n) + ".tv";
    std::string text = "0,Root,0,0,1,S_ROOT\r\n";
    for (int i = 1; i < n; ++i) {
        const int level = i % 10 == 1 ? 1 : 2;
        text += std::to_string(level) + ",F" + std::to_string(i) + ",1,2,0,N_" + std::to_string(20080000000000LL + i) +
                "\r\n";
    }
    bench::Check(winfs::WriteWholeFile(path, text), "cannot write " + path);
    return path;
}

void BM_IDTreeView_Delete(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string treeFile = TreeFile(n);
    TForm form(nullptr);
    auto* tree = new TTreeView(&form);
    tree->Parent = &form;
    double op = 0;
    double floor = 0;
    for (auto _ : state) {
        auto* folders = new TIDTreeView(tree, "フォルダ", "メール", AnsiString(treeFile), "", false);
        folders->DispTree(false);
        bench::Check(tree->Items->Count == n, "the tree file was not read whole");
        Clock::time_point t = Clock::now();
        delete folders;
        const double d = Since(t);
        // The deletion's work: no node points at a record of the
        // controller any more.
        for (int i = 0; i < n; ++i)
            bench::Check(tree->Items->Item[i]->GetData() == nullptr, "node " + std::to_string(i) + " kept its record");
        t = Clock::now();
        tree->Items->Clear();
        const double c = Since(t);
        bench::Check(tree->Items->Count == 0, "the tree was not cleared");
        state.SetIterationTime(d);
        op += d;
        floor += c;
    }
    state.counters["op_s"] = op;
    state.counters["floor_s"] = floor;
    state.counters["ratio"] = floor > 0 ? op / floor : 0;
    state.counters["nodes"] = n;
}

}  // namespace

BENCHMARK(BM_IDTreeView_Delete)->Arg(5000)->Arg(20000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return bench::QtBenchMain(argc, argv); }
