// TMailLogViewer: the sink of every send-log line and the window that
// shows one mail's whole log.
//
// As a sink (TMailLog) it writes each line through the log manager library
// under the current mail's GlobalID and can echo it into a log memo; a line
// that repeats the previous disconnect line is dropped. As a window (the
// mail editor makes one per press of its log button) ShowLog fills a
// read-only text view with a mail's log and shows it modally, with saving
// and printing.
#pragma once
#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "FormsUI.h"
#include "MailLog.h"
#include "Menus.h"

class TRichEditEx;

class TMailLogViewer : public TForm, public TMailLog {
public:
    explicit TMailLogViewer(TComponent* Owner);
    ~TMailLogViewer() override;
    AnsiString ClassName() const override { return "TMailLogViewer"; }

    // Writes the line to the store under the group unless FilterLine drops
    // it; with a memo (nullptr: store only) the line is appended to it and
    // the memo scrolled to it. (SetGroup, HoldLog, FilterLine, ReadLog,
    // PrevLine, Group and LogHandle are the store's: TMailLog.)
    void AddLog(const AnsiString& Line, TRichEdit* Memo);
    // Shows the whole log of the mail modally; false, after the message,
    // when the log could not be read (the window is then not shown).
    bool ShowLog(const AnsiString& GlobalID);

    void FormCreate(TObject* Sender);
    void FormDestroy(TObject* Sender);
    void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    void FormShow(TObject* Sender);
    void SaveAs1Click(TObject* Sender);
    void Print1Click(TObject* Sender);
    void Close1Click(TObject* Sender);
    void Contents1Click(TObject* Sender);

    TPanel* PanelRichEditBase;
    TMainMenu* MainMenu1;
    TMenuItem* File1;
    TMenuItem* SaveAs1;
    TMenuItem* N2;
    TMenuItem* Print1;
    TMenuItem* N1;
    TMenuItem* Close1;
    TMenuItem* Edit1;
    TMenuItem* Help1;
    TMenuItem* Contents1;

    // The read-only text view on PanelRichEditBase.
    TRichEditEx* RichEditEx = nullptr;
};
