// TMailLogViewer: the sink of every send-log line and the window that
// shows one mail's whole log.
//
// As a sink (the send engine keeps one for the whole run) it writes each
// line through the log manager library under the current mail's GlobalID
// and can echo it into the send window's log memo; a line that repeats the
// previous disconnect line is dropped. As a window (the mail editor makes
// one per press of its log button) ShowLog fills a read-only text view with
// a mail's log and shows it modally, with saving and printing.
#pragma once
#include <cstdint>

#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "FormsUI.h"
#include "Menus.h"

class TRichEditEx;

class TMailLogViewer : public TForm {
public:
    explicit TMailLogViewer(TComponent* Owner);
    ~TMailLogViewer() override;
    AnsiString ClassName() const override { return "TMailLogViewer"; }

    // The GlobalID under which AddLog writes (the engine sets it when a
    // task begins).
    void SetGroup(const AnsiString& GlobalID);
    // Writes the line to the store under the group unless FilterLine drops
    // it; with a memo (nullptr: store only) the line is appended to it and
    // the memo scrolled to it.
    void AddLog(const AnsiString& Line, TRichEdit* Memo);
    // Keeps the log store open and locked for this viewer (on) or gives it
    // back (off): the engine holds it for a task, so that a line costs one
    // write. Lines are stored as before either way.
    void HoldLog(bool On);
    // False for a disconnect line equal to the previous line (dropped);
    // otherwise the line becomes the previous line and the answer is true.
    bool FilterLine(const AnsiString& Line);
    // The whole log of the mail (each line ended by CR LF); false when it
    // could not be read.
    bool ReadLog(const AnsiString& GlobalID, AnsiString& Text);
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

    // The last line the filter let through.
    AnsiString PrevLine;
    // The GlobalID lines are written under.
    AnsiString Group;
    // The log manager library's handle (0: none).
    int32_t LogHandle = 0;
    // The read-only text view on PanelRichEditBase.
    TRichEditEx* RichEditEx = nullptr;
};
