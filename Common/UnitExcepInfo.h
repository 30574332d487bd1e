// The error log: an exception caught inside library code is shown to the
// user and appended to the log file, one line per report:
//   "yyyy/mm/dd hh:mm:ss" + " " + source unit + "(" + line + ") " + text
// (Shift_JIS, CR LF). Main thread only; the file is not locked.
#pragma once
#include "Classes.h"

class TExceptionInfo : public TObject {
public:
    explicit TExceptionInfo(const AnsiString& logFileName);
    ~TExceptionInfo() override;
    AnsiString ClassName() const override { return "TExceptionInfo"; }

    // Shows "例外が発生しました。\n" + unit + "(" + line + ") \n" + text
    // (information icon, empty caption), then writes the log line.
    void Report(const AnsiString& unit, int line, const AnsiString& text);
    // Appends one line to the log file, creating the file when missing.
    // A failure throws EFCreateError, as saving a string list does.
    void WriteLog(const AnsiString& unit, int line, const AnsiString& text);

    const AnsiString& GetLogFileName() const { return FileName; }

private:
    AnsiString FileName;
};

// The program's error log: SystemPath + "Error.log", where SystemPath is
// the folder of Application->ExeName (the running program when ExeName is
// empty) + "System/".
AnsiString ErrorLogPath();

// The one error-log object of the program. The main window creates it at
// start-up; code running before that finds nullptr here.
extern TExceptionInfo* ExceptionInfo;
