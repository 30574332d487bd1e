// The installer's registry script (TRegFile, setup/RegFile.cpp) at
// growing sizes, so that its time is seen to grow as its input does:
// - write_sections: a script of N sections of five values read and
//   written into an empty store (LoadFromFile, WriteAll);
// - delete_sections: a script of the same N sections read and deleted
//   from that store (DeleteAll): every other key whole, two named values
//   of each of the others;
// - write_values, delete_values: one key of N values written, then a
//   script naming the N values deleted;
// for N = 500, 1,000, 2,000 and 4,000 (N from $CORVANE_BENCH_REGFILE_N,
// then its doublings). Each time is the best of three runs;
// every run's result is checked in the store (each key and value there
// with its data after a write, what was deleted gone and the rest kept
// after a delete) before anything is printed, and a run that did not do
// its work ends the program with a failure.
// Counters:
//   <what>_s_<N>         seconds
//   <what>_x2_<N>        the time at N over the time at N/2
//   <what>_per_doubling  how much the time grows when N doubles (the
//                        geometric mean over the three doublings): 2 is
//                        linear, 4 quadratic (less than 2 while a fixed
//                        cost, the store's flush, still weighs).
// Environment: CORVANE_BENCH_DIR (folder for the files and the store;
// default $TMPDIR or /tmp), CORVANE_BENCH_REGFILE_N (the first size).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchCheck.h"
#include "BenchClock.h"
#include "BenchDir.h"
#include "FileSystem.h"
#include "RegFile.h"
#include "RegistryStore.h"

namespace {

using bench::Check;
using bench::Clock;
using bench::Since;

// The sizes: N, 2N, 4N and 8N from CORVANE_BENCH_REGFILE_N (500 by default).
std::vector<int> Sizes() {
    const char* n = std::getenv("CORVANE_BENCH_REGFILE_N");
    const int first = n && std::atoi(n) > 0 ? std::atoi(n) : 500;
    return {first, 2 * first, 4 * first, 8 * first};
}

std::string N(int i) { return std::to_string(i); }

void FreshStore(const std::string& folder) {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder);
    ::setenv("CORVANE_REGISTRY_DIR", folder.c_str(), 1);
}

winreg::Hive Store() {
    winreg::Hive hive;
    Check(winreg::Load(HKEY_CURRENT_USER, hive), "cannot load the registry store");
    return hive;
}

std::string StringOf(const winreg::Key* key, const std::string& name) {
    const winreg::Value* v = key ? key->FindValue(name) : nullptr;
    return v && v->type == REG_SZ ? v->data : "<none>";
}

// N sections under one key, five values each.
std::string SectionsScript(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        s += "[HKEY_CURRENT_USER\\Software\\Bench\\Sections\\Key" + N(i) + "]\r\n";
        s += "@=\"default " + N(i) + "\"\r\n";
        s += "\"Path\"=\"C:\\\\Program Files\\\\Bench\\\\" + N(i) + "\"\r\n";
        s += "\"Count\"=dword:" + N(i) + "\r\n";
        s += "\"Bytes\"=hex:0A,FF," + N(10 + i % 80) + "\r\n";
        s += "\"Name\"=\"value " + N(i) + "\"\r\n\r\n";
    }
    return s;
}

void CheckSectionsWritten(int n) {
    const winreg::Hive hive = Store();
    for (int i = 0; i < n; ++i) {
        const winreg::Key* k = hive.Find({"Software", "Bench", "Sections", "Key" + N(i)});
        const winreg::Value* count = k ? k->FindValue("Count") : nullptr;
        Check(k && k->values.size() == 5 && StringOf(k, "") == "default " + N(i) &&
                  StringOf(k, "Path") == "C:\\Program Files\\Bench\\" + N(i) && StringOf(k, "Name") == "value " + N(i) &&
                  count && count->type == REG_DWORD && static_cast<unsigned char>(count->data[0]) == (i & 0xFF),
              "section " + N(i) + " of " + N(n) + " was not written whole");
    }
}

// Every other key whole, the others' "Path" and "Name".
std::string DeleteSectionsScript(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        s += "[HKEY_CURRENT_USER\\Software\\Bench\\Sections\\Key" + N(i) + "]\r\n";
        if (i % 2) s += "\"Path\"=\"\"\r\n\"Name\"=\"\"\r\n";
        s += "\r\n";
    }
    return s;
}

void CheckSectionsDeleted(int n) {
    const winreg::Hive hive = Store();
    for (int i = 0; i < n; ++i) {
        const winreg::Key* k = hive.Find({"Software", "Bench", "Sections", "Key" + N(i)});
        const bool done = i % 2 == 0 ? k == nullptr
                                     : k && k->values.size() == 3 && StringOf(k, "Path") == "<none>" &&
                                           StringOf(k, "Name") == "<none>" && StringOf(k, "") == "default " + N(i);
        Check(done, "section " + N(i) + " of " + N(n) + " was not deleted as the script says");
    }
}

std::string ValuesScript(int n, bool deleting) {
    std::string s = "[HKEY_CURRENT_USER\\Software\\Bench\\Values]\r\n";
    for (int i = 0; i < n; ++i) s += "\"Value" + N(i) + "\"=\"" + (deleting ? "" : "text " + N(i)) + "\"\r\n";
    return s;
}

void CheckValues(int n, bool deleted) {
    const winreg::Hive hive = Store();
    const winreg::Key* k = hive.Find({"Software", "Bench", "Values"});
    Check(k && k->values.size() == static_cast<size_t>(deleted ? 0 : n),
          N(n) + " values were not " + (deleted ? "deleted" : "written"));
    if (!deleted)
        for (int i = 0; i < n; ++i)
            Check(StringOf(k, "Value" + N(i)) == "text " + N(i), "value " + N(i) + " of " + N(n) + " is wrong");
}

// The script read and run (write or delete), best of three, each run on
// the store that prepare() makes and checked by check().
template <class Prepare, class Check>
double Run(const std::string& script, bool write, Prepare prepare, Check check) {
    const std::string path = bench::Dir() + "/script.reg";
    bench::Check(winfs::WriteWholeFile(path, script), "cannot write " + path);
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        prepare();
        const auto t = Clock::now();
        TRegFile reg;
        bench::Check(reg.LoadFromFile(AnsiString(path)), "cannot read " + path);
        bench::Check(write ? reg.WriteAll() : reg.DeleteAll(), write ? "WriteAll failed" : "DeleteAll failed");
        best = std::min(best, Since(t));
        check();
    }
    return best;
}

void BM_RegistryScriptGrowth(benchmark::State& state) {
    const std::string folder = bench::Dir() + "/registry";
    for (auto _ : state) {
        std::vector<double> times[4];
        const std::vector<int> sizes = Sizes();
        for (int n : sizes) {
            auto writeSections = [&] {
                FreshStore(folder);
                TRegFile reg;
                bench::Check(winfs::WriteWholeFile(bench::Dir() + "/seed.reg", SectionsScript(n)) &&
                                 reg.LoadFromFile(AnsiString(bench::Dir() + "/seed.reg")) && reg.WriteAll(),
                             "cannot seed the store");
            };
            auto writeValues = [&] {
                FreshStore(folder);
                TRegFile reg;
                bench::Check(winfs::WriteWholeFile(bench::Dir() + "/seed.reg", ValuesScript(n, false)) &&
                                 reg.LoadFromFile(AnsiString(bench::Dir() + "/seed.reg")) && reg.WriteAll(),
                             "cannot seed the store");
            };
            times[0].push_back(Run(SectionsScript(n), true, [&] { FreshStore(folder); },
                                   [&] { CheckSectionsWritten(n); }));
            times[1].push_back(Run(DeleteSectionsScript(n), false, writeSections, [&] { CheckSectionsDeleted(n); }));
            times[2].push_back(Run(ValuesScript(n, false), true, [&] { FreshStore(folder); },
                                   [&] { CheckValues(n, false); }));
            times[3].push_back(Run(ValuesScript(n, true), false, writeValues, [&] { CheckValues(n, true); }));
        }
        const char* names[] = {"write_sections", "delete_sections", "write_values", "delete_values"};
        for (int w = 0; w < 4; ++w) {
            for (size_t i = 0; i < times[w].size(); ++i) {
                state.counters[std::string(names[w]) + "_s_" + N(sizes[i])] = times[w][i];
                if (i > 0) state.counters[std::string(names[w]) + "_x2_" + N(sizes[i])] = times[w][i] / times[w][i - 1];
            }
            state.counters[std::string(names[w]) + "_per_doubling"] =
                std::pow(times[w].back() / times[w].front(), 1.0 / static_cast<double>(times[w].size() - 1));
        }
        state.SetIterationTime(1);
    }
}
BENCHMARK(BM_RegistryScriptGrowth)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
