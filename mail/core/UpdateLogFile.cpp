#include "UpdateLogFile.h"

#include <QCoreApplication>

#include "FileHandle.h"
#include "FileSystem.h"
#include "Gaugeon.h"
#include "MainPaths.h"
#include "Tallyrec.h"

TUpdateLogFile* UpdateLogFile = nullptr;

namespace {

// The progress window of the running conversion.
int32_t gGaugeHandle = 0;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A header line: "[" first, "]" last.
bool isHeader(const std::string& line) { return !line.empty() && line.front() == '[' && line.back() == ']'; }

// The file's lines: split at line feeds, a carriage return before one
// dropped; a final line feed ends the last line.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

}  // namespace

bool TUpdateLogFile::IsGlobalID(const std::string& text) {
    if (text.size() != 18) return false;
    for (char c : text)
        if (!isDigit(c)) return false;
    return true;
}

void TUpdateLogFile::Execute() {
    AnsiString dataPath = MainPaths ? MainPaths->DataPath : AnsiString();
    if (dataPath.IsEmpty()) return;  // no data folder: nothing to convert
    OldLogPath = dataPath + "KXSend.log";
    BackupPath = dataPath + "KXSend.log.bak";
    winfs::FileStatus st;
    if (!winfs::StatusOf(OldLogPath.c_str(), st) || !st.isRegular) return;
    if (st.size == 0) {
        winfs::RemoveFile(OldLogPath.c_str());
        return;
    }
    TUpdateLogFile* previous = UpdateLogFile;
    UpdateLogFile = this;
    gGaugeHandle = gaugeon_Create_Form(OwnerWindow);
    gaugeon_SetApplicationHandle(QCoreApplication::instance());
    gaugeon_ProgressProcedure(gGaugeHandle, "ログファイルのアップデート",
                              "ログファイルを変換しています。しばらくお待ちください。", 100, 0, 0, WorkCallback,
                              FinishCallback);
    UpdateLogFile = previous;
}

void TUpdateLogFile::WorkCallback() {
    if (UpdateLogFile) UpdateLogFile->Work();
}

void TUpdateLogFile::FinishCallback() {}

bool TUpdateLogFile::SplitOldLog() {
    std::string text;
    if (!winfs::ReadWholeFile(OldLogPath.c_str(), text)) return false;
    std::string dataPath = MainPaths->DataPath.c_str();
    std::vector<std::string> lines = splitLines(text);
    size_t i = 0;
    while (i < lines.size()) {
        if (!isHeader(lines[i])) {
            ++i;  // lines before the first header belong to no mail
            continue;
        }
        std::string id;
        for (char c : lines[i])
            if (c != '[' && c != ']') id += c;
        std::string body;
        size_t count = 0;
        for (++i; i < lines.size() && !isHeader(lines[i]); ++i, ++count) body += lines[i] + "\r\n";
        // Only a GlobalID names a file; any other header's lines stay in
        // the backup of the old log.
        if (count == 0 || !IsGlobalID(id)) continue;
        // A mail's file that cannot be written (a full disk): the old log
        // stays for the next start, which writes every file again.
        if (!winfs::ReplaceFileContents(dataPath + id + ".tlog", body)) return false;
    }
    return true;
}

void TUpdateLogFile::Work() {
    // An old log that cannot be read, or whose lines did not all reach the
    // store, stays where it is: the next start converts it again (the
    // store takes each mail's file in once).
    // (Without the library the mails' files stay in the folder.)
    bool taken = SplitOldLog();
    if (taken && TallyrecLoaded()) {
        gaugeon_SetPosition(gGaugeHandle, 40);
        const int32_t store = tallyrec_Create(MainPaths->DataPath.c_str(), "kx.log");
        taken = store != 0 && tallyrec_GroupLog(store) != 0;
        if (store != 0) tallyrec_Delete(store);
    }
    if (!taken) {
        gaugeon_Terminate(gGaugeHandle);
        gGaugeHandle = 0;
        return;
    }
    gaugeon_SetPosition(gGaugeHandle, 80);
    winfs::Rename(OldLogPath.c_str(), BackupPath.c_str(), true);
    gaugeon_SetPosition(gGaugeHandle, 100);
    gaugeon_Terminate(gGaugeHandle);
    gGaugeHandle = 0;
}
