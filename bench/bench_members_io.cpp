// Speed of the member import and export wizards at the size users reach:
// a CSV file of 100,000 members (Shift_JIS, CR LF, some quoted fields with
// commas, doubled quotes and line breaks) imported into an empty group by
// TImportMember, then the group exported again by TExportMember, both
// driven through their pages as a user drives them. Each is set against
// moving the same CSV bytes in the same run: the import against reading
// the file, the export against writing the file it wrote.
// Counters:
//   import_s, read_s, import_ratio   import / read of the CSV file
//   export_s, write_s, export_ratio  export / plain write of its output
//   members, bytes                   members imported, size of the CSV
//   table_bytes                      size of the group's member table (the
//                                    import writes it and the export reads
//                                    it: 3,098 bytes a member, some thirty
//                                    times the CSV's bytes)
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "BenchDir.h"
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
#include "UnitMM.h"

namespace {

using Clock = std::chrono::steady_clock;
double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

const int kRows = 100000;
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

double ReadSeconds(const std::string& path) {
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        std::string data;
        auto t = Clock::now();
        winfs::ReadWholeFile(path, data);
        best = std::min(best, Since(t));
    }
    return best;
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
        const int targets[] = {TMemberFields::Sei,  TMemberFields::SeiRubi, TMemberFields::Mail1, TMemberFields::Zip,
                               TMemberFields::City, TMemberFields::Tel1,    TMemberFields::Memo};
        for (int row = 0; row < 7; ++row) {
            TListItem* item = imp->LVFields->Items->Item[row];
            imp->LVFields->Selected = item;
            imp->LVFields->ItemFocused = item;
            imp->SetAssignment(targets[row]);
        }
        imp->ButtonNext->Click();
        imp->SelectGroup->Tree->SelectID(kGroup);
        imp->ButtonNext->Click();
        auto t = Clock::now();
        imp->ButtonNext->Click();
        imp->TimerImport->Fire();
        while (imp->Importing) Application->ProcessMessages();
        importBest = std::min(importBest, Since(t));
        count = imp->ImportedCount;
        delete imp;

        // The export: group, the seven fields, comma separated, the file.
        TExportMember* exp = new TExportMember(Application);
        exp->Start();
        exp->SelectGroup->Tree->SelectID(kGroup);
        exp->ButtonNext->Click();
        for (int f : targets) exp->CLBFieldList->Selected[f] = true;
        exp->ButtonNext->Click();
        exp->CSVExport->CBFileType->ItemIndex = 0;
        exp->ButtonNext->Click();
        exp->EDPath->Text = AnsiString(outPath);
        bool freed = false;
        exp->OnDestroy = [&freed](TObject*) { freed = true; };
        t = Clock::now();
        exp->ButtonNext->Click();  // writes, reports and closes (freed from the queue)
        exportBest = std::min(exportBest, Since(t));
        for (int i = 0; i < 1000 && !freed; ++i) {
            QCoreApplication::sendPostedEvents();
            Application->ProcessMessages();
        }

        std::string written;
        winfs::ReadWholeFile(outPath, written);
        write = WriteSeconds(dir + "/plain.csv", written);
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
    state.counters["members"] = count;
    state.counters["bytes"] = static_cast<double>(bytes.size());
    struct stat st {};
    if (::stat((dir + "/data/" + kGroup + ".gml").c_str(), &st) == 0)
        state.counters["table_bytes"] = static_cast<double>(st.st_size);
}
BENCHMARK(BM_MemberImportExport)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
