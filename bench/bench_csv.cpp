// Speed of the CSV import's reading: a member file of 100,000 rows (as a
// spreadsheet program saves it: Shift_JIS, CR LF, some quoted fields with
// commas, doubled quotes and line breaks) loaded as the import loads it
// (a line list joined with CR LF) and cut into records by TCSVEditEx, set
// against reading the same bytes from the file in the same run.
// Counters:
//   read_s        seconds to read the file's bytes (the floor)
//   scan_s        seconds of the scan alone, on the text in memory
//   load_scan_s   seconds of loading the lines, joining them and scanning
//   ratio         load_scan_s / read_s
//   scan_ratio    scan_s / read_s
//   rows, bytes   records found, size of the file
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "BenchCheck.h"
#include "BenchClock.h"
#include "BenchDir.h"
#include "CSVEditEx.h"
#include "Classes.h"
#include "FileSystem.h"

namespace {

using bench::Clock;
using bench::Since;

const int kRows = 100000;

const std::string& CsvFile() {
    static const std::string path = [] {
        std::string text = "氏名,フリガナ,メールアドレス,郵便番号,住所,電話番号,備考\r\n";
        for (int i = 0; i < kRows; ++i) {
            const std::string n = std::to_string(i);
            text += "山田 太郎" + n + ",ヤマダ タロウ,taro" + n + "@example.jp,105-0011,";
            text += (i % 3 == 0) ? "\"東京都港区芝公園4-2-8, 表示ビル" + n + "階\"" : "東京都港区芝公園4-2-8";
            text += ",03-1234-5678,";
            if (i % 10 == 0) text += "\"\"\"会員\"\" 区分\n2行目\"";
            text += "\r\n";
        }
        std::string path = bench::Dir() + "/members.csv";
        TStringList lines;
        lines.Text = AnsiString(text);
        lines.SaveToFile(AnsiString(path));
        return path;
    }();
    return path;
}

double ReadSeconds(const std::string& path, size_t& bytes) {
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        std::string data;
        auto t = Clock::now();
        bench::Check(winfs::ReadWholeFile(path, data), "cannot read " + path);
        best = std::min(best, Since(t));
        bytes = data.size();
    }
    return best;
}

// The records found, and their fields in all.
int Scan(const AnsiString& text, size_t& fields) {
    int rows = 0;
    fields = 0;
    TCSVEditEx reader(
        true, text, "\r\n",
        [&](int, TStrings* record) {
            ++rows;
            fields += record->Count;
        },
        nullptr);
    reader.ReadAll();
    return rows;
}

void BM_CsvImportRead(benchmark::State& state) {
    const std::string& path = CsvFile();
    size_t bytes = 0;
    const double read = ReadSeconds(path, bytes);
    double scanBest = 1e9;
    double loadScanBest = 1e9;
    int rows = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        TStringList lines;
        lines.LoadFromFile(AnsiString(path));
        AnsiString text = lines.Text;
        const double loaded = Since(t);
        auto s = Clock::now();
        size_t fields = 0;
        rows = Scan(text, fields);
        const double scan = Since(s);
        // The header and every member, seven fields each.
        bench::Check(rows == kRows + 1 && fields == 7u * static_cast<size_t>(rows),
                     "the scan found " + std::to_string(rows) + " records of " + std::to_string(fields) +
                         " fields, not " + std::to_string(kRows + 1) + " of seven");
        scanBest = std::min(scanBest, scan);
        loadScanBest = std::min(loadScanBest, loaded + scan);
    }
    state.counters["read_s"] = read;
    state.counters["scan_s"] = scanBest;
    state.counters["load_scan_s"] = loadScanBest;
    state.counters["ratio"] = loadScanBest / read;
    state.counters["scan_ratio"] = scanBest / read;
    state.counters["rows"] = rows;
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_CsvImportRead)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
