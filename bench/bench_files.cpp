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

#include "BenchCheck.h"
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
using bench::Check;

void BM_ReadWholeFile_10MB(benchmark::State& state) {
    const std::string path = bench::Dir() + "/whole.bin";
    std::string data(10400000, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + i % 23);
    Check(winfs::WriteWholeFile(path, data), "cannot write " + path);
    for (auto _ : state) {
        const double op = Best(10, [&] {
            std::string out;
            Check(winfs::ReadWholeFile(path, out) && out == data, "ReadWholeFile did not give the file's bytes");
        });
        const double floor = Best(10, [&] {
            int fd = ::open(path.c_str(), O_RDONLY);
            struct stat st {};
            ::fstat(fd, &st);
            std::string out(static_cast<size_t>(st.st_size), '\0');
            Check(fd >= 0 && ::read(fd, &out[0], out.size()) == static_cast<ssize_t>(out.size()),
                  "the plain read failed");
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

// Every key and value of Script(sections) is in the store with its data.
void CheckScriptWritten(int sections) {
    winreg::Hive hive;
    Check(winreg::Load(HKEY_CURRENT_USER, hive), "cannot load the registry store");
    for (int i = 0; i < sections; ++i) {
        const std::string n = std::to_string(i);
        const winreg::Key* k = hive.Find({"Software", "Oxleyforge", "Bench", "Key" + n});
        auto text = [&](const char* name) {
            const winreg::Value* v = k ? k->FindValue(name) : nullptr;
            return v && v->type == REG_SZ ? v->data : std::string("<none>");
        };
        const winreg::Value* bytes = k ? k->FindValue("Bytes") : nullptr;
        Check(k && k->values.size() == 5 && text("") == "default " + n &&
                  text("Path") == "C:\\Program Files\\Bench\\" + n && text("Name") == "value " + n && bytes &&
                  bytes->type == REG_BINARY && bytes->data.size() == 3,
              "key " + n + " of " + std::to_string(sections) + " was not written whole");
    }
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
            Check(winfs::WriteWholeFile(script, Script(sections)), "cannot write " + script);
            const double op = Best(3, [&] {
                FreshStore(folder);
                TRegFile reg;
                Check(reg.LoadFromFile(AnsiString(script)) && reg.WriteAll(), "the script failed");
            });
            CheckScriptWritten(sections);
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
            CheckScriptWritten(sections);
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
                const winreg::Key* k = nullptr;
                Check(winreg::Load(HKEY_CURRENT_USER, hive) && (k = hive.Find({"Software", "Many"})) &&
                          k->values.size() == static_cast<size_t>(values),
                      "the store of " + std::to_string(values) + " values did not load whole");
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
        // Every tag converted.
        int converted = 0;
        for (size_t at = 0; (at = out.std().find("<script src=\"file:///help/pages/lib/s", at)) != std::string::npos;
             ++at)
            ++converted;
        Check(converted == 1000 && out.std().find("js\\s") == std::string::npos &&
                  out.std().find("file:///help/pages/lib/s999.js") != std::string::npos,
              "the conversion changed " + std::to_string(converted) + " of 1,000 script tags");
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
