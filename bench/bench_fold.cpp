// Speed of the line folder (StrList::FoldText) with URLs kept whole, set
// against one plain pass over the same bytes done in the same run (the
// floor: each byte judged lead byte or not and copied into lines of the
// width). Texts of 16, 64 and 256 KB (the argument): one long URL,
// Japanese lines with URLs, and a run of URL characters that is no URL. A
// linear fold keeps its ratio as the text grows (at 256 KB the blocks pass
// glibc's mmap threshold and each one costs fresh pages; with
// GLIBC_TUNABLES=glibc.malloc.mmap_threshold=4194304 the ratio stays flat).
// Counters:
//   op_us, floor_us   microseconds of one fold and of one floor pass (best of
//                     the runs, in the thread's CPU time: the machine may be busy)
//   ratio             op_us / floor_us
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <string>

#include "BenchCheck.h"
#include "StrList.h"
#include "WinDefs.h"

namespace {

constexpr int kWidth = 76;
constexpr int kRuns = 15;

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

std::string LongURL(size_t bytes) {
    std::string s = "http://www.example.jp/download?id=";
    for (size_t i = 0; s.size() < bytes; ++i) s += static_cast<char>('a' + i % 26);
    return s;
}

std::string JapaneseWithURLs(size_t bytes) {
    const std::string line = "いつもお世話になっております。詳しくは http://www.example.jp/news/2026/12/index.html?from=mail "
                             "をご覧ください。ﾊﾝｶｸもあります。\r\n";
    std::string s;
    while (s.size() + line.size() <= bytes) s += line;
    return s;
}

std::string RunThatIsNoURL(size_t bytes) {
    std::string s;
    for (size_t i = 0; s.size() < bytes; ++i) s += static_cast<char>('a' + i % 26);
    return s;
}

// The floor: one pass judging and copying every byte into lines.
size_t FloorPass(const std::string& text, std::string& out) {
    out.resize(text.size() + (text.size() / kWidth + 1) * 2);
    size_t o = 0;
    size_t leads = 0;
    int column = 0;
    for (unsigned char c : text) {
        leads += IsDBCSLeadByte(c) ? 1 : 0;
        out[o++] = static_cast<char>(c);
        if (++column == kWidth) {
            out[o++] = '\r';
            out[o++] = '\n';
            column = 0;
        }
    }
    return leads + o;
}

void Fold(benchmark::State& state, const std::string& text) {
    const Str t(text.c_str());
    StrList folder;
    StrList lines;
    std::string out;
    // What a fold must give: every byte of the text, its own line breaks
    // aside.
    auto withoutBreaks = [](const std::string& t) {
        std::string r;
        for (size_t i = 0; i < t.size(); ++i) {
            if (t.compare(i, 2, "\r\n") == 0) ++i;
            else r += t[i];
        }
        return r;
    };
    const std::string bytes = withoutBreaks(text);
    for (auto _ : state) {
        double op = 1e9;
        double floor = 1e9;
        for (int r = 0; r < kRuns; ++r) {
            double start = ThreadSeconds();
            folder.FoldText(kWidth, lines, StrList::FoldKeepURL, t);
            op = std::min(op, ThreadSeconds() - start);
            const std::string joined = withoutBreaks(lines.Join("", false).c_str());
            bench::Check(lines.Count() > 0 && joined == bytes,
                         "the fold of " + std::to_string(text.size()) + " bytes lost or changed bytes (" +
                             std::to_string(joined.size()) + " in " + std::to_string(lines.Count()) + " lines)");

            start = ThreadSeconds();
            benchmark::DoNotOptimize(FloorPass(text, out));
            floor = std::min(floor, ThreadSeconds() - start);
        }
        state.SetIterationTime(op);
        state.counters["op_us"] = op * 1e6;
        state.counters["floor_us"] = floor * 1e6;
        state.counters["ratio"] = op / floor;
    }
    state.counters["lines"] = lines.Count();
}

size_t BytesOf(const benchmark::State& state) { return static_cast<size_t>(state.range(0)) * 1024; }

void BM_FoldText_LongURL(benchmark::State& state) { Fold(state, LongURL(BytesOf(state))); }
void BM_FoldText_JapaneseWithURLs(benchmark::State& state) { Fold(state, JapaneseWithURLs(BytesOf(state))); }
void BM_FoldText_RunThatIsNoURL(benchmark::State& state) { Fold(state, RunThatIsNoURL(BytesOf(state))); }

}  // namespace

BENCHMARK(BM_FoldText_LongURL)->Arg(16)->Arg(64)->Arg(256)->Iterations(3)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FoldText_JapaneseWithURLs)->Arg(16)->Arg(64)->Arg(256)->Iterations(3)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FoldText_RunThatIsNoURL)->Arg(16)->Arg(64)->Arg(256)->Iterations(3)->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
