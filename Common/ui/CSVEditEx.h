// TCSVEditEx: reads a whole CSV text once from the start and hands every
// record to OnRecord, then calls OnEnd. "," separates fields, the double
// quote quotes them, the line break is given (the import passes CR LF).
//
// Its rules differ from TCSVEdit: a quoted field ends only at a double
// quote directly followed by "," or the line break (or the end of the
// text); inside it a doubled quote stands for one quote (as RFC 4180,
// spreadsheet programs and the export write them) and a lone quote that
// closes nothing stays as it is. A record
// ends at each line break outside such a field, whatever its width; an
// empty line is a record of one empty field.
//
// A thread object in form only: Execute hands ReadAll to the main thread
// (Synchronize), where it runs from start to end, processing the
// application's message queue between fields (at most every
// PumpInterval) so that the windows stay alive. The caller waits for it
// with WaitFor (which runs it), or lets the event loop run it. Terminate
// stops the scan after the field in hand; OnEnd is still called.
//
// The last field of a text that does not end with the line break ends
// the last record where the text ends.
#pragma once
#include <chrono>
#include <functional>

#include "Classes.h"
#include "Thread.h"

class TCSVEditEx : public TThread {
public:
    typedef std::function<void(int RecordIndex, TStrings* Fields)> TRecordEvent;
    typedef std::function<void()> TEndEvent;

    // Flags of ReadField.
    static constexpr int EndOfRecord = 2;
    static constexpr int EndOfText = 4;
    // How often the scan lets the message queue run.
    static constexpr std::chrono::milliseconds PumpInterval{10};

    TCSVEditEx(bool CreateSuspended, const AnsiString& AText, const AnsiString& ALineBreak, TRecordEvent AOnRecord,
               TEndEvent AOnEnd);
    ~TCSVEditEx() override;
    AnsiString ClassName() const override { return "TCSVEditEx"; }

    // The whole scan, on the calling thread.
    void ReadAll();
    // The field at Position into Field; the flags above.
    int ReadField(AnsiString& Field);
    // From Position: the position of the last byte of an unquoted field.
    int ScanUnquoted(int& Flags);
    // From the opening quote at Position: the field's text (quotes
    // undoubled) into Field; the result is the position of the byte
    // before the closing quote.
    int ScanQuoted(int& Flags, AnsiString& Field);
    bool IsLineBreakAt(int Position) const;

    AnsiString Text;
    AnsiString LineBreak;
    int Position = 1;
    int TextLength = 0;
    int LineBreakLength = 0;
    TRecordEvent OnRecord;
    TEndEvent OnEnd;

protected:
    void Execute() override;
};
