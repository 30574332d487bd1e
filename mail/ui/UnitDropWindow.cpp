/*
 * Builds the drop window in code and turns files dropped onto it into addresses in the dead-mail
 * manager's list box. A dropped file must have the .eml extension and pass IsMailFile: it must be
 * readable and not empty, contain no NUL byte, and begin with a header field. Each refused file
 * gets its own message box. Each accepted file is analysed by a TDeadMail built from the bounce
 * formats in the program's text resource, and every address found is appended to the list box and
 * counted in the status bar.
 */
#include "UnitDropWindow.h"

#include "DeadMail.h"
#include "FileDrop.h"
#include "FileSystem.h"
#include "MainWindowLink.h"
#include "Resources.h"
#include "SysUtils.h"

namespace {

// A header field line: a name of printable characters other than ":" and
// blanks, then ":".
bool IsHeaderField(const std::string& line) {
    // Examples: "From: a" meets ':' at index 4 and passes; ":a" fails because the name is empty;
    // "X Y: a" fails at the blank; a line with no colon fails.
    size_t i = 0;
    while (i < line.size()) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if (c == ':') return i > 0;
        // The range excludes the space, control bytes, DEL and every byte above 127, so the field
        // name must be printable ASCII.
        if (c <= 32 || c >= 127) return false;
        ++i;
    }
    return false;
}

}  // namespace

TDropWindow::TDropWindow(TComponent* AOwner, TListBox* AListBox) : TForm(AOwner), ListBox(AListBox) {
    Caption = "ドロップ・ウィンドウ";
    BorderStyle = bsDialog;
    Position = poOwnerFormCenter;
    KeyPreview = true;
    ClientWidth = 440;
    ClientHeight = 170;
    Color = clWhite;
    OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { FormKeyDown(s, k, sh); };

    Label1 = NewLabel(this, this, "Label1", "デーモンメールをこのウィンドウにドラッグ＆ドロップすることによって", 16, 16);
    Label2 = NewLabel(this, this, "Label2", "到達不能になったメールアドレスを効率的に追加することができます。", 16, 36);
    Label3 = NewLabel(this, this, "Label3", "対応ファイル形式：Outlook Express の eml ファイル", 16, 68);

    StatusBar = NewStatusBar(this, this, "StatusBar");

    PanelBottom = NewPanel(this, this, "PanelBottom");
    PanelBottom->Top = 110;
    PanelBottom->Height = 41;
    PanelBottom->Align = alBottom;
    ButtonHelp = NewButton(this, PanelBottom, "ButtonHelp", "ヘルプ(&H)", 270, 8, 75);
    ButtonClose = NewButton(this, PanelBottom, "ButtonClose", "閉じる(&C)", 353, 8, 75);
    ButtonHelp->OnClick = [this](TObject* s) { ButtonHelpClick(s); };
    ButtonClose->OnClick = [this](TObject* s) { ButtonCloseClick(s); };

    // Files dropped on the window arrive at WMDropFiles.
    FileDrop = new TFileDrop(this);
    FileDrop->OnDropFiles = [this](TStrings* Files) { WMDropFiles(Files); };
    DoCreate();
}

TDropWindow::~TDropWindow() { BeforeDestruction(); }

void TDropWindow::readFormats(TStrings* Lines) {
    std::string_view data;
    if (!winres::FindResourceData("TEXT", "DEADMAIL", data)) {
        Application->MessageBox("エラー: リソースの読み込みに失敗", "", MB_OK | MB_ICONINFORMATION);
        return;
    }
    // The resource's bytes become the text of Lines and are split into one format per line.
    Lines->Text = AnsiString(data);
}

bool TDropWindow::IsMailFile(const AnsiString& FileName, AnsiString& Reason) {
    std::string bytes;
    if (!winfs::ReadWholeFile(FileName.std(), bytes)) {
        Reason = "ファイルを読み込めませんでした。";
        return false;
    }
    if (bytes.empty()) {
        Reason = "空のファイルです。メールのファイルではありません。";
        return false;
    }
    // When the file has no line break, end is npos and the whole file is tested as the first line.
    const size_t end = bytes.find_first_of("\r\n");
    // The NUL test covers the whole file; only the first line is checked for a header name.
    if (bytes.find('\0') != std::string::npos || !IsHeaderField(bytes.substr(0, end))) {
        Reason = "メールのファイルではありません（ヘッダがありません）。";
        return false;
    }
    return true;
}

void TDropWindow::WMDropFiles(TStrings* Files) {
    TStringList summary;
    for (int i = 0; i < Files->Count; ++i) {
        const AnsiString path = Files->Strings[i];
        // The extension is compared in lower case, so ".EML" is accepted as well.
        if (LowerCase(ExtractFileExt(path)) != ".eml") {
            AnsiString text = path + "\nこの形式のファイルには対応していません。";
            Application->MessageBox(text.c_str(), "", MB_OK | MB_ICONINFORMATION);
            continue;
        }
        AnsiString reason;
        if (!IsMailFile(path, reason)) {
            AnsiString text = path + "\n" + reason;
            Application->MessageBox(text.c_str(), "", MB_OK | MB_ICONINFORMATION);
            continue;
        }
        TStringList formats;
        // The formats are read again for each accepted file; when the resource cannot be read a
        // message is shown and the analysis runs with no formats.
        readFormats(&formats);
        TStringList found;
        TDeadMail* dead = new TDeadMail(&formats);
        dead->AnalyzeMailFile(path, &found);
        delete dead;
        for (int j = 0; j < found.Count; ++j) {
            // Addresses are appended in the order found, without a check against those already in
            // the box.
            ListBox->Items->Add(found.Strings[j]);
            summary.Add(found.Strings[j]);
        }
    }
    // The status is cleared when nothing was added, for example when every file was refused;
    // otherwise it shows the count followed by the addresses joined by CommaText.
    if (summary.Count == 0)
        StatusBar->SimpleText = "";
    else
        StatusBar->SimpleText = AnsiString(summary.Count) + "個のアドレスを追加しました　：　" + summary.CommaText;
}

void TDropWindow::FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift) {
    (void)Sender;
    (void)Shift;
    CloseOnEscape(this, Key);
}

void TDropWindow::ButtonHelpClick(TObject* Sender) {
    (void)Sender;
    MainWindowLink()->ShowHelp("sc_deadmanager.htm");
}

void TDropWindow::ButtonCloseClick(TObject* Sender) {
    (void)Sender;
    Close();
}
