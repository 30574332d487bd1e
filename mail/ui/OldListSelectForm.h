// TOldListSelect: picks one or several lines of a list. The send engine
// asks with it from which recipient a stopped task starts again; the list
// editor offers the clipboard's lines with it.
//
//     TOldListSelect* dlg = new TOldListSelect(this);
//     int index = dlg->Execute("送信開始位置の指定", guide, lines, lines->Count - 1);
//     delete dlg;   // index: the line chosen, -1 when cancelled
//
// The base dialog's buttons are OK and Cancel; a caller may change them
// with CreateButtons before it executes.
#pragma once
#include "CommonDlgForm.h"

class TListBoxEx;

class TOldListSelect : public TCommonDlg {
public:
    explicit TOldListSelect(TComponent* AOwner);
    ~TOldListSelect() override;
    AnsiString ClassName() const override { return "TOldListSelect"; }

    // Single selection, the line at InitIndex selected (none when out of
    // range); modal. The index chosen, or -1 when cancelled.
    int Execute(const AnsiString& ACaption, const AnsiString& AGuide, TStrings* Lines, int InitIndex);
    // Multiple selection, nothing selected at first; modal. On OK Chosen
    // holds the selected lines in list order (only they); true then.
    bool ExecuteMulti(const AnsiString& ACaption, const AnsiString& AGuide, TStrings* Lines, TStrings* Chosen);

    bool OKClick() override;
    void ShowData() override;

    void FormCreate(TObject* Sender);
    void FormDestroy(TObject* Sender);
    void ListBoxClick(TObject* Sender);

    TPanel* PanelMain;
    TLabel* LabelGuide;
    TListBox* ListBox;
    TListBoxEx* ListBoxEx = nullptr;

private:
    void fill(const AnsiString& ACaption, const AnsiString& AGuide, TStrings* Lines, bool Multi);
    void enableOK();
};
