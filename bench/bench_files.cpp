// Files that grow, each set against a floor measured in the same run:
// - ReadWholeFile of a 10.4 MB file against open, fstat and one read into
//   a buffer of the file's size (read_ratio; the aim: about 1).
// - The installer's registry script (TRegFile::WriteAll) of 400 and 1,000
//   sections of five values into the registry store, against one update
//   of the store that writes the same values directly (script_ratio_N; the
//   aim: about 1, the same at both sizes).
// - Loading a store whose one key holds 1,000 and 8,000 values, per value
//   (load_us_per_value_N) and the ratio of the two (load_growth; the aim:
//   about 1, i.e. linear).
// - The help project's page conversion (TLNP::ConvertScriptPath) of a page
//   with 1,000 script tags against one copy of the page's bytes and one
//   rebuild of each tag (convert_ratio; the aim: about 1).
// Environment: CORVANE_BENCH_DIR (folder for the files; default $TMPDIR
// or /tmp).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

#include "BenchClock.h"
#include "QtBenchMain.h"
#include "BenchDir.h"
#include "FileSystem.h"
#include "HTMLEdit.h"
#include "RegFile.h"
#include "RegistryStore.h"
#include "UnitLNP.h"
#include "vcl.h"

namespace {

using bench::Best;

void BM_ReadWholeFile_10MB(benchmark::State& state) {
    const std::string path = bench::Dir() + "/whole.bin";
    std::string data(10400000, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + i % 23);
    if (!winfs::WriteWholeFile(path, data)) std::abort();
    for (auto _ : state) {
        const double op = Best(10, [&] {
            std::string out;
            if (!winfs::ReadWholeFile(path, out) || out.size() != data.size()) std::abort();
        });
        const double floor = Best(10, [&] {
            int fd = ::open(path.c_str(), O_RDONLY);
            struct stat st {};
            ::fstat(fd, &st);
            std::string out(static_cast<size_t>(st.st_size), '\0');
            if (::read(fd, &out[0], out.size()) != static_cast<ssize_t>(out.size())) std::abort();
            ::close(fd);
        });
        state.SetIterationTime(op);
        state.counters["read_s"] = op;
        state.counters["floor_s"] = floor;
        state.counters["read_ratio"] = op / floor;
    }
}
BENCHMARK(BM_ReadWholeFile_10MB)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// A script of sections keys under HKEY_CURRENT_USER, five values each.
std::string Script(int sections) {
    std::string s;
    for (int i = 0; i < sections; ++i) {
        const std::string n = std::to_string(i);
        s += "[HKEY_CURRENT_USER\\Software\\Oxleyforge\\Bench\\Key" + n + "]\r\n";
        s += "@=\"default " + n + "\"\r\n";
        s += "\"Path\"=\"C:\\\\Program Files\\\\Bench\\\\" + n + "\"\r\n";
        s += "\"Count\"=dword:" + n + "\r\n";
        s += "\"Bytes\"=hex:0A,FF," + std::to_string(10 + i % 80) + "\r\n";
        s += "\"Name\"=\"value " + n + "\"\r\n\r\n";
    }
    return s;
}

void FreshStore(const std::string& folder) {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder);
    ::setenv("CORVANE_REGISTRY_DIR", folder.c_str(), 1);
}

void BM_RegistryScript(benchmark::State& state) {
    const std::string folder = bench::Dir() + "/registry";
    for (auto _ : state) {
        for (int sections : {400, 1000}) {
            const std::string script = bench::Dir() + "/script.txt";
            if (!winfs::WriteWholeFile(script, Script(sections))) std::abort();
            const double op = Best(3, [&] {
                FreshStore(folder);
                TRegFile reg;
                if (!reg.LoadFromFile(AnsiString(script)) || !reg.WriteAll()) std::abort();
            });
            // The floor: the same keys and values put in with one update.
            const double floor = Best(3, [&] {
                FreshStore(folder);
                winreg::Update(HKEY_CURRENT_USER, [&](winreg::Hive& h) {
                    for (int i = 0; i < sections; ++i) {
                        const std::string n = std::to_string(i);
                        winreg::Key* k = h.Create({"Software", "Oxleyforge", "Bench", "Key" + n});
                        k->SetValue("", {REG_SZ, "default " + n});
                        k->SetValue("Path", {REG_SZ, "C:\\Program Files\\Bench\\" + n});
                        k->SetValue("Count", {REG_DWORD, std::string(4, '\1')});
                        k->SetValue("Bytes", {REG_BINARY, "\x0a\xff\x10"});
                        k->SetValue("Name", {REG_SZ, "value " + n});
                    }
                    return true;
                });
            });
            const std::string n = std::to_string(sections);
            state.counters["script_s_" + n] = op;
            state.counters["floor_s_" + n] = floor;
            state.counters["script_ratio_" + n] = op / floor;
        }
        // One key of many values: the store loaded, per value.
        double perValue[2] = {0, 0};
        int i = 0;
        for (int values : {1000, 8000}) {
            FreshStore(folder);
            winreg::Update(HKEY_CURRENT_USER, [&](winreg::Hive& h) {
                winreg::Key* k = h.Create({"Software", "Many"});
                for (int v = 0; v < values; ++v) k->SetValue("Value" + std::to_string(v), {REG_SZ, "text"});
                return true;
            });
            const double load = Best(3, [&] {
                winreg::Hive hive;
                if (!winreg::Load(HKEY_CURRENT_USER, hive)) std::abort();
            });
            perValue[i++] = load / values * 1e6;
            state.counters["load_us_per_value_" + std::to_string(values)] = load / values * 1e6;
        }
        state.counters["load_growth"] = perValue[1] / perValue[0];
        state.SetIterationTime(1);
    }
}
BENCHMARK(BM_RegistryScript)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_HelpPageScripts_1000(benchmark::State& state) {
    std::string page = "<html><head>\r\n";
    for (int i = 0; i < 1000; ++i)
        page += "<p>text of paragraph " + std::to_string(i) + " with some words in it</p>\r\n<script src=\"js\\s" +
                std::to_string(i) + ".js\"></script>\r\n";
    page += "</head></html>\r\n";
    const AnsiString html(page);
    TLNP project("");
    for (auto _ : state) {
        AnsiString out;
        const double op = Best(5, [&] { out = project.ConvertScriptPath(html, "/help/pages/"); });
        if (out.std().find("file:///help/pages/lib/s999.js") == std::string::npos) std::abort();
        // The floor: the page copied once and each tag rebuilt once.
        THTMLEdit edit;
        const double floor = Best(5, [&] {
            std::string copy = page;
            for (int i = 0; i < 1000; ++i)
                benchmark::DoNotOptimize(edit.RebuildTag("<script src=\"js\\s" + IntToStr(i) + ".js\">", "src",
                                                         "file:///help/pages/lib/s.js"));
            benchmark::DoNotOptimize(copy);
        });
        state.SetIterationTime(op);
        state.counters["convert_s"] = op;
        state.counters["floor_s"] = floor;
        state.counters["convert_ratio"] = op / floor;
    }
}
BENCHMARK(BM_HelpPageScripts_1000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return bench::QtBenchMain(argc, argv); }
