// Speed of the member import and export wizards at the size users reach:
// a CSV file of 100,000 members (Shift_JIS, CR LF, some quoted fields with
// commas, doubled quotes and line breaks) imported into an empty group by
// TImportMember, then the group exported again by TExportMember, both
// driven through their pages as a user drives them. Each is set against
// moving the same CSV bytes in the same run (the floor: the import against
// a plain read of the file into a buffer of its size, the export against
// a plain write of the file it wrote), and against Python's csv module
// doing the same work with the same files (the peer: the import against
// csv.reader reading the CSV and its rows written as member records of
// the table's layout; the export against the table's records read and
// written with csv.writer; both Shift_JIS, flushed to the disk). Floors
// and peers are their best of five; the wizards run once per iteration
// (the best is kept).
// Counters:
//   import_s, read_s, import_ratio   import / plain read of the CSV file
//   export_s, write_s, export_ratio  export / plain write of its output
//   py_import_s, import_py_ratio     Python's import; ours / it (aim: under 5)
//   py_export_s, export_py_ratio     Python's export; ours / it (aim: under 5)
//   py_read_s, import_py_read_ratio  csv.reader reading the CSV only (no
//                                    table written); the import / it
//   members, bytes                   members imported, size of the CSV
//   table_bytes                      size of the group's member table (the
//                                    import writes it and the export reads
//                                    it: 3,143 bytes a member, some thirty
//                                    times the CSV's bytes)
// The import is told the file's first record names the columns
// ("先頭レコードはインポートしない"), so it takes exactly the file's members.
// Before it prints a figure it checks the work was done: every member
// imported (the count and the table's size) and exported (the count);
// each member of the file, read from the CSV by this program's own
// reader, equal field for field to its record of the table and of the
// export, every one in the file's order (a line break inside a field
// alike as CR LF or LF); the export equal byte for byte
// to Python's export of the same table; no message box but the two
// wizards' reports of success; the wizards freed; Python's runs ended
// well. Otherwise it says what failed and ends with a failure status.
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
// Needs Debian's /usr/bin/python3 for the peer (bench/BenchPython.h; its
// version is printed with the results).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <vector>
#include <unistd.h>

#include "BenchCheck.h"
#include "BenchClock.h"
#include "BenchDir.h"
#include "BenchPython.h"
#include "Cp932.h"
#include "QtBenchMain.h"
#include "CSVExportForm.h"
#include "DialogHost.h"
#include "ExportMemberForm.h"
#include "FileSystem.h"
#include "Forms.h"
#include "IDTVSelGroup.h"
#include "ImportMemberForm.h"
#include "MainPaths.h"
#include "MemberFields.h"
#include "SelectGroupForm.h"
#include "SysUtils.h"
#include "UnitMM.h"

namespace {

using bench::Clock;
using bench::Since;

const int kRows = 100000;
// The member field of each CSV column.
const int kTargets[] = {TMemberFields::Sei,  TMemberFields::SeiRubi, TMemberFields::Mail1, TMemberFields::Zip,
                        TMemberFields::City, TMemberFields::Tel1,    TMemberFields::Memo};
const char kGroup[] = "N_20261214100000";

std::string CsvText() {
    std::string text = "氏名,フリガナ,メールアドレス,郵便番号,住所,電話番号,備考\r\n";
    for (int i = 0; i < kRows; ++i) {
        const std::string n = std::to_string(i);
        text += "山田 太郎" + n + ",ヤマダ タロウ,taro" + n + "@example.jp,105-0011,";
        text += (i % 3 == 0) ? "\"東京都港区芝公園4-2-8, 表示ビル" + n + "階\"" : "東京都港区芝公園4-2-8";
        text += ",03-1234-5678,";
        if (i % 10 == 0) text += "\"\"\"会員\"\" 区分\n2行目\"";
        text += "\r\n";
    }
    return text;
}

// The records of a CSV text (fields split at commas, quoted fields with
// doubled quotes and line breaks, records ended by CR LF or LF), read
// without the project's own reader: what the file says, to hold the
// import and the export to.
std::vector<std::vector<std::string>> CsvRecords(const std::string& text) {
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string field;
    bool quoted = false, any = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c != '"') field += c;
            else if (i + 1 < text.size() && text[i + 1] == '"') field += text[++i];
            else quoted = false;
        } else if (c == '"') {
            quoted = any = true;
        } else if (c == ',') {
            record.push_back(field);
            field.clear();
            any = true;
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            record.push_back(field);
            records.push_back(record);
            record.clear();
            field.clear();
            any = false;
        } else {
            field += c;
            any = true;
        }
    }
    if (any) {
        record.push_back(field);
        records.push_back(record);
    }
    return records;
}

// The fields with each line break as LF: the import stores a line break
// inside a field as the system's CR LF, the file may have either.
std::vector<std::string> Lines(std::vector<std::string> fields) {
    for (std::string& f : fields)
        for (size_t at; (at = f.find("\r\n")) != std::string::npos;) f.erase(at, 1);
    return fields;
}

// Fields as a line of UTF-8 for a message, line breaks written \r and \n.
std::string Shown(const std::vector<std::string>& fields) {
    std::string text;
    for (const std::string& f : fields) {
        std::string escaped;
        for (char c : f) escaped += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
        text += (text.empty() ? "[" : "|") + cp932::toUtf8(escaped);
    }
    return text + "]";
}

// The floor of the import: open, fstat and one read into a buffer of the
// file's size.
double ReadSeconds(const std::string& path) {
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        auto t = Clock::now();
        int fd = ::open(path.c_str(), O_RDONLY);
        if (fd < 0) return 0;
        struct stat st {};
        ::fstat(fd, &st);
        std::string data(static_cast<size_t>(st.st_size), '\0');
        ssize_t n = data.empty() ? 0 : ::read(fd, &data[0], data.size());
        ::close(fd);
        if (n != static_cast<ssize_t>(data.size())) return 0;
        best = std::min(best, Since(t));
    }
    return best;
}

// Python's csv module doing the same work on the same files, timed inside
// Python (the interpreter's start not counted), best of five:
// "read" only reads every row of the CSV with csv.reader;
// "import" reads every row of the CSV with csv.reader (Shift_JIS) and
// writes each data row as a member record of the table's layout (the
// 4-byte identifier, each field cut to its width and NUL-padded, the
// seven columns in their fields); "export" reads the member table's
// records and writes the seven fields of each with csv.writer
// (Shift_JIS). Both flush the file to the disk. widths: the fields'
// widths; targets: the field of each CSV column. Seconds; the benchmark
// fails when Python does.
double PythonSeconds(const char* what, const std::string& path, const std::string& out, const std::string& widths,
                     const std::string& targets) {
    static const char* const kScript =
        "import csv, os, struct, sys, time\n"
        "what, path, out = sys.argv[1], sys.argv[2], sys.argv[3]\n"
        "widths = [int(w) for w in sys.argv[4].split(',')]\n"
        "targets = [int(t) for t in sys.argv[5].split(',')]\n"
        "offsets, at = [], 4\n"
        "for w in widths: offsets.append(at); at += w + 1\n"
        "size = at\n"
        "def do_import():\n"
        "    with open(path, newline='', encoding='cp932') as f, open(out, 'wb') as o:\n"
        "        rows = csv.reader(f); next(rows)\n"
        "        for n, row in enumerate(rows):\n"
        "            rec = bytearray(size); rec[0:4] = struct.pack('<i', n)\n"
        "            for col, field in enumerate(targets):\n"
        "                if col < len(row):\n"
        "                    b = row[col].encode('cp932')[:widths[field]]\n"
        "                    rec[offsets[field]:offsets[field] + len(b)] = b\n"
        "            o.write(rec)\n"
        "        o.flush(); os.fsync(o.fileno())\n"
        "def do_export():\n"
        "    with open(path, 'rb') as f, open(out, 'w', newline='', encoding='cp932') as o:\n"
        "        w = csv.writer(o)\n"
        "        while True:\n"
        "            rec = f.read(size)\n"
        "            if len(rec) < size: break\n"
        "            w.writerow([rec[offsets[t]:offsets[t] + widths[t]].split(b'\\0', 1)[0].decode('cp932')"
        " for t in targets])\n"
        "        o.flush(); os.fsync(o.fileno())\n"
        "def do_read():\n"
        "    with open(path, newline='', encoding='cp932') as f: sum(1 for _ in csv.reader(f))\n"
        "best = 1e9\n"
        "for _ in range(5):\n"
        "    t = time.perf_counter()\n"
        "    {'import': do_import, 'export': do_export, 'read': do_read}[what]()\n"
        "    best = min(best, time.perf_counter() - t)\n"
        "print(best)\n";
    const std::string scriptPath = bench::Dir() + "/peer_csv.py";
    winfs::ReplaceFileContents(scriptPath, kScript);
    const std::string cmd = std::string(bench::Python()) + " '" + scriptPath + "' " + what + " '" + path + "' '" + out + "' " + widths + " " +
                            targets;
    std::FILE* p = ::popen(cmd.c_str(), "r");
    bench::Check(p != nullptr, std::string("cannot start ") + bench::Python());
    char line[64] = {0};
    const bool got = std::fgets(line, sizeof line, p) != nullptr;
    const int rc = ::pclose(p);
    const double seconds = got && rc == 0 ? std::atof(line) : 0;
    bench::Check(seconds > 0, std::string("Python's ") + what + " failed (" + cmd + ")");
    return seconds;
}

// A plain sequential write of the bytes, flushed to the disk.
double WriteSeconds(const std::string& path, const std::string& bytes) {
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        auto t = Clock::now();
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return 0;
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fflush(f);
        ::fsync(::fileno(f));
        std::fclose(f);
        best = std::min(best, Since(t));
    }
    return best;
}

void BM_MemberImportExport(benchmark::State& state) {
    ScriptedDialogHost dialogs;
    // Every box the wizards show; any but their report of success fails
    // the run.
    std::vector<std::string> boxes;
    dialogs.OnShow = [&boxes](const ShownMessageBox& box) { boxes.push_back(box.text.std()); };
    const auto checkBoxes = [&boxes](const char* what, const std::string& success) {
        for (const std::string& box : boxes)
            bench::Check(box == success, std::string(what) + " showed a box: " + cp932::toUtf8(box));
        bench::Check(!boxes.empty(), std::string(what) + " did not report its end");
        boxes.clear();
    };
    SetDialogHost(&dialogs);
    const std::string dir = bench::Dir();
    TMainPaths paths;
    paths.SetExePath(AnsiString(dir + "/"));
    paths.SetDataPath(AnsiString(dir + "/data/"));
    ::mkdir((dir + "/data").c_str(), 0755);
    MainPaths = &paths;
    const std::string csvPath = dir + "/members.csv";
    const std::string outPath = dir + "/export.csv";
    winfs::ReplaceFileContents(csvPath, CsvText());
    const double read = ReadSeconds(csvPath);
    bench::Check(read > 0, "cannot read " + csvPath);
    // The file's members as the file says them (its first record names
    // the columns).
    std::vector<std::vector<std::string>> source;
    {
        std::string bytes;
        bench::Check(winfs::ReadWholeFile(csvPath, bytes), "cannot read " + csvPath);
        source = CsvRecords(bytes);
        bench::Check(source.size() == kRows + 1, "the CSV file does not hold " + std::to_string(kRows) +
                                                      " members under its column names");
        source.erase(source.begin());
    }
    // The member record: a 4-byte identifier, then each field at its
    // offset, its width and a NUL.
    long long recordSize = 0;
    std::vector<long long> offsets, widthOf;
    {
        TStringList defs;
        TMemberFields::GetFieldDefs(&defs);
        recordSize = 4;
        for (int i = 0; i < defs.Count; ++i) {
            const AnsiString d = defs.Strings[i];
            const int width = StrToInt(d.SubString(d.Pos(",") + 1, d.Length()));
            offsets.push_back(recordSize);
            widthOf.push_back(width);
            recordSize += width + 1;
        }
    }
    // The seven fields of a table's record n.
    const auto recordFields = [&](const std::string& table, size_t n) {
        std::vector<std::string> fields;
        for (int f : kTargets) {
            const size_t at = n * recordSize + offsets[f];
            const std::string raw = table.substr(at, widthOf[f]);
            fields.push_back(raw.substr(0, raw.find('\0')));
        }
        return fields;
    };
    const std::string table = dir + "/data/" + kGroup + ".gml";
    // Member n of the file, as the table or the export holds it.
    const auto checkMember = [&source](const char* where, size_t n, const std::vector<std::string>& fields) {
        if (Lines(fields) == Lines(source[n])) return;
        bench::Fail("member " + std::to_string(n + 1) + " of " + where + " is " + Shown(fields) + ", the file's is " +
                    Shown(source[n]));
    };

    double importBest = 1e9, exportBest = 1e9, write = 0;
    int count = 0;
    for (auto _ : state) {
        winfs::ReplaceFileContents(dir + "/data/GTree.tv",
                                   "0,Corvane,0,0,1,S_KX\r\n1,会員,1,2,0,N_20261214100000\r\n");
        winfs::ReplaceFileContents(dir + "/data/GParams.dat", "[S_KX]\r\n");
        std::remove((dir + "/data/" + kGroup + ".gml").c_str());

        // The import: file, the seven columns, the group, then 実行.
        TImportMember* imp = new TImportMember(Application);
        TStringList fields;
        TMemberFields::GetParamStrList(&fields);
        imp->Execute("メンバーのインポート", &fields);
        dialogs.AnswerFile(AnsiString(csvPath));
        imp->ButtonRef->Click();
        imp->ButtonNext->Click();
        const int* targets = kTargets;
        for (int row = 0; row < 7; ++row) {
            TListItem* item = imp->LVFields->Items->Item[row];
            imp->LVFields->Selected = item;
            imp->LVFields->ItemFocused = item;
            imp->SetAssignment(targets[row]);
        }
        imp->ButtonNext->Click();
        imp->SelectGroup->Tree->SelectID(kGroup);
        imp->ButtonNext->Click();
        // The first record names the columns: not a member.
        imp->RBDataNo->Checked = true;
        auto t = Clock::now();
        imp->ButtonNext->Click();
        imp->TimerImport->Fire();
        while (imp->Importing) Application->ProcessMessages();
        importBest = std::min(importBest, Since(t));
        count = imp->ImportedCount;
        delete imp;
        bench::Check(count == kRows, "the import took " + std::to_string(count) + " members of " +
                                         std::to_string(kRows));
        struct stat imported {};
        bench::Check(::stat(table.c_str(), &imported) == 0 && imported.st_size == recordSize * kRows,
                     "the imported table is not " + std::to_string(kRows) + " records of " +
                         std::to_string(recordSize) + " bytes");
        checkBoxes("the import", "インポート処理が完了しました。");
        {
            std::string records;
            bench::Check(winfs::ReadWholeFile(table, records), "cannot read " + table);
            for (size_t n = 0; n < source.size(); ++n)
                checkMember("the table", n, recordFields(records, n));
        }

        // The export: group, the seven fields, comma separated, the file.
        TExportMember* exp = new TExportMember(Application);
        exp->Start();
        exp->SelectGroup->Tree->SelectID(kGroup);
        exp->ButtonNext->Click();
        // The fields are ticked: the export writes the ticked fields.
        for (int f : kTargets) exp->CLBFieldList->Checked[f] = true;
        exp->ButtonNext->Click();
        exp->CSVExport->CBFileType->ItemIndex = 0;
        exp->ButtonNext->Click();
        exp->EDPath->Text = AnsiString(outPath);
        bool freed = false;
        exp->OnDestroy = [&freed](TObject*) { freed = true; };
        t = Clock::now();
        exp->ButtonNext->Click();  // writes, reports and closes (freed from the queue)
        exportBest = std::min(exportBest, Since(t));
        const int exported = exp->ExportedCount;
        bench::Check(exported == kRows, "the export wrote " + std::to_string(exported) + " members of " +
                                            std::to_string(kRows));
        for (int i = 0; i < 1000 && !freed; ++i) {
            QCoreApplication::sendPostedEvents();
            Application->ProcessMessages();
        }
        bench::Check(freed, "the export wizard did not close");

        checkBoxes("the export", "エクスポートが正常に終了しました。");
        std::string written;
        bench::Check(winfs::ReadWholeFile(outPath, written) && !written.empty(), "no export in " + outPath);
        {
            const std::vector<std::vector<std::string>> exportedRecords = CsvRecords(written);
            bench::Check(exportedRecords.size() == kRows, "the export holds " +
                                                              std::to_string(exportedRecords.size()) + " records");
            for (size_t n = 0; n < source.size(); ++n) checkMember("the export", n, exportedRecords[n]);
        }
        write = WriteSeconds(dir + "/plain.csv", written);
        bench::Check(write > 0, "the plain write failed");
    }
    std::string widths, targetList;
    {
        TStringList defs;
        TMemberFields::GetFieldDefs(&defs);
        for (int i = 0; i < defs.Count; ++i) {
            const AnsiString d = defs.Strings[i];
            widths += (i ? "," : "") + d.SubString(d.Pos(",") + 1, d.Length()).std();
        }
        for (int f : kTargets) targetList += (targetList.empty() ? "" : ",") + std::to_string(f);
    }
    const double pyImport = PythonSeconds("import", csvPath, dir + "/python.gml", widths, targetList);
    const double pyExport = PythonSeconds("export", table, dir + "/python.csv", widths, targetList);
    const double pyRead = PythonSeconds("read", csvPath, "", widths, targetList);
    {
        // The peer did the same work: the same table, the same export.
        struct stat st {};
        bench::Check(::stat((dir + "/python.gml").c_str(), &st) == 0 && st.st_size == recordSize * kRows,
                     "Python's import wrote another table");
        std::string ours, theirs;
        bench::Check(winfs::ReadWholeFile(outPath, ours) && winfs::ReadWholeFile(dir + "/python.csv", theirs) &&
                         ours == theirs,
                     "the export differs from Python's export of the same table (" + outPath + ", " + dir +
                         "/python.csv)");
    }
    SetDialogHost(nullptr);
    MainPaths = nullptr;
    std::string bytes;
    winfs::ReadWholeFile(csvPath, bytes);
    state.counters["import_s"] = importBest;
    state.counters["read_s"] = read;
    state.counters["import_ratio"] = importBest / read;
    state.counters["export_s"] = exportBest;
    state.counters["write_s"] = write;
    state.counters["export_ratio"] = exportBest / write;
    state.counters["py_import_s"] = pyImport;
    state.counters["import_py_ratio"] = pyImport > 0 ? importBest / pyImport : 0;
    state.counters["py_read_s"] = pyRead;
    state.counters["import_py_read_ratio"] = pyRead > 0 ? importBest / pyRead : 0;
    state.counters["py_export_s"] = pyExport;
    state.counters["export_py_ratio"] = pyExport > 0 ? exportBest / pyExport : 0;
    state.counters["members"] = count;
    state.counters["bytes"] = static_cast<double>(bytes.size());
    state.counters["table_bytes"] = static_cast<double>(recordSize * kRows);
}
BENCHMARK(BM_MemberImportExport)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    bench::AddPythonContext();
    return bench::QtBenchMain(argc, argv);
}
