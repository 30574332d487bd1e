#include "UnitExcepInfo.h"

#include "FileHandle.h"
#include "FileSystem.h"
#include "Forms.h"
#include "SpecialFolders.h"
#include "SysDateTime.h"
#include "SysUtils.h"

TExceptionInfo* ExceptionInfo = nullptr;

TExceptionInfo::TExceptionInfo(const AnsiString& logFileName) : FileName(logFileName) {}

TExceptionInfo::~TExceptionInfo() = default;

void TExceptionInfo::Report(const AnsiString& unit, int line, const AnsiString& text) {
    AnsiString message = "例外が発生しました。\n" + unit + "(" + IntToStr(line) + ") \n" + text;
    Application->MessageBox(message.c_str(), "", MB_ICONINFORMATION);
    WriteLog(unit, line, text);
}

void TExceptionInfo::WriteLog(const AnsiString& unit, int line, const AnsiString& text) {
    AnsiString entry = FormatDateTime("yyyy/mm/dd hh:mm:ss", Now()) + " " + unit + "(" + IntToStr(line) + ") " + text;
    // The log is only ever appended to. A last line left without its line
    // end gets one first, so the file reads as if it had been loaded as a
    // line list and saved with the new line added.
    std::string data;
    winfs::File log;
    if (log.Open(FileName.std(), winfs::File::ReadOnly)) {
        const long long size = log.Size();
        char last = 0;
        if (size > 0 && log.ReadAt(&last, 1, size - 1) && last != '\n' && last != '\r') data += "\r\n";
    }
    data += entry.std();
    data += "\r\n";
    if (!winfs::AppendToFile(FileName.std(), data))
        throw EFCreateError("Cannot create file \"" + FileName + "\"");
}

AnsiString ErrorLogPath() {
    AnsiString exe = Application->ExeName;
    if (exe.IsEmpty()) exe = AnsiString(winfs::ExecutablePath());
    return ExtractFilePath(exe) + "System/" + "Error.log";
}
