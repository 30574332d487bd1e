/*
 * Runs the CSV import wizard. The file page finds whether the file's bytes read as Shift_JIS, as
 * UTF-8 or as neither, and previews them. The field page maps each column of the first record to a
 * target field through FieldList. The import hands each record, rearranged into target order, to
 * ImportRecord. Every stage gets its text through loadText, which turns the file into Shift_JIS
 * lines ended by CR LF, so the file is read and its code detected again on each use. The import
 * starts from a timer and runs to its end inside RunImport, while Reader, Importing,
 * CancelRequested and closePending_ tie the close handlers to that run.
 */
#include "CSVImportForm.h"

#include <QColor>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <chrono>
#include <cstring>
#include <memory>

#include "CSVEdit.h"
#include "CSVEditEx.h"
#include "CSVImport2Form.h"
#include "Cp932.h"
#include "DialogButtons.h"
#include "Exceptions.h"
#include "FileDialogsModule.h"
#include "FileSystem.h"
#include "Forms.h"
#include "LVFieldList.h"
#include "StrEdit.h"
#include "SysUtils.h"

namespace {

const TColor PaleYellow = static_cast<TColor>(RGB(255, 255, 221));

// Every informational message of the wizard goes through this helper, with an empty title.
void Info(const char* text) { Application->MessageBox(text, "", MB_OK | MB_ICONINFORMATION); }

// The marks of the progress list: 0 a record imported, 1 a record not
// imported.
QPixmap Mark(bool ok) {
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    // A green check is drawn for an imported record and a red cross for a refused one, on a
    // transparent 16 by 16 image to match ILProg.
    painter.setPen(QPen(ok ? QColor(0, 140, 0) : QColor(200, 0, 0), 2.5));
    if (ok) {
        painter.drawLine(QPointF(3, 8.5), QPointF(6.5, 12));
        painter.drawLine(QPointF(6.5, 12), QPointF(13, 4));
    } else {
        painter.drawLine(QPointF(4, 4), QPointF(12, 12));
        painter.drawLine(QPointF(12, 4), QPointF(4, 12));
    }
    return p;
}

// A wizard page: its caption is its name (the tabs are not shown).
TTabSheet* NewPage(TCSVImport* form, TPageControl* pages, const char* name) {
    // The page's component name and its caption are both the step id string.
    return NewTabSheet(form, pages, name, name);
}

const char* const kUnknownCode =
    "指定されたファイルの文字コードを判別できません。\nShift_JIS か UTF-8 で保存したファイルを指定してください。";
const char* const kBothWays =
    "このファイルは Shift_JIS としても UTF-8 としても読めます。下の内容が正しく読める方を選んでください。";

// What a file's bytes can be read as.
struct FileCode {
    enum Verdict { Text, Utf16, Unknown } verdict = Text;
    bool bom = false;        // a UTF-8 byte-order mark leads the bytes
    bool sjis = false;       // they are Shift_JIS
    bool utf8 = false;       // they are UTF-8 with more than ASCII (or the mark)
    bool utf8Exact = false;  // ... and Shift_JIS holds every character
    std::string utf8Text;    // that reading in Shift_JIS ("?" for what it lacks)
    int likelier = TCSVImport::ccShiftJIS;
    // Both readings can be imported: the user chooses.
    bool BothWays() const { return sjis && utf8 && utf8Exact; }
};

FileCode ReadCode(const std::string& data) {
    FileCode c;
    // A UTF-16 byte-order mark, in either byte order, ends the check at once. On data shorter than
    // two bytes the comparison simply does not match.
    if (data.compare(0, 2, "\xFF\xFE") == 0 || data.compare(0, 2, "\xFE\xFF") == 0) {
        c.verdict = FileCode::Utf16;
        return c;
    }
    c.bom = data.compare(0, 3, "\xEF\xBB\xBF") == 0;
    // The UTF-8 mark is cut from the view, so the checks below see only the text after it.
    const std::string_view body = std::string_view(data).substr(c.bom ? 3 : 0);
    // No text file holds a NUL byte. A CSV file in UTF-16 without its mark
    // has one in every ASCII character (its commas and line breaks), on
    // one side of each pair of bytes.
    size_t nulEven = 0, nulOdd = 0;
    bool ascii = true, longSequence = false;
    for (size_t i = 0; i < body.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(body[i]);
        // NULs are counted by byte offset. For example, "a,b" in little-endian UTF-16 is 61 00 2C
        // 00 62 00, which has three NULs, all at odd offsets.
        if (b == 0) ++(i % 2 ? nulOdd : nulEven);
        if (b >= 0x80) ascii = false;
        // Any byte of 0xE0 or above would start a UTF-8 character of three or more bytes.
        if (b >= 0xE0) longSequence = true;
    }
    if (nulEven + nulOdd > 0) {
        // The bytes are taken as UTF-16 without a mark only when there is no UTF-8 mark, the
        // length is even and every NUL lies on the same side. Six bytes with three odd NULs give
        // Utf16. Five bytes, or NULs on both sides, give Unknown.
        c.verdict = !c.bom && body.size() % 2 == 0 && (nulEven == 0 || nulOdd == 0) ? FileCode::Utf16 : FileCode::Unknown;
        return c;
    }
    // A file led by the UTF-8 mark is never taken as Shift_JIS.
    c.sjis = !c.bom && cp932::isValid(body);
    // Pure ASCII without a mark leaves utf8 false, so BothWays is false and no choice is offered.
    c.utf8 = (c.bom || !ascii) && cp932::isUtf8(body);
    // utf8Text receives the Shift_JIS form even when the conversion is inexact; utf8Exact records
    // whether every character made it.
    if (c.utf8) c.utf8Exact = cp932::fromUtf8Exact(body, c.utf8Text);
    if (!c.sjis && !c.utf8) {
        c.verdict = FileCode::Unknown;
        return c;
    }
    // Read both ways: UTF-8 unless its reading holds what Shift_JIS cannot,
    // or it has no character beyond two bytes (Latin and Greek letters,
    // signs), which is what pairs of half-width kana in Shift_JIS look
    // like; Japanese text in UTF-8 takes three bytes a character.
    if (!c.sjis) c.likelier = TCSVImport::ccUTF8;
    else if (c.BothWays() && longSequence) c.likelier = TCSVImport::ccUTF8;
    // For example, bytes valid both ways that contain a byte of 0xE0 or above pick UTF-8. Bytes
    // that contain only two-byte UTF-8 sequences keep Shift_JIS. Bytes valid only as UTF-8 pick
    // UTF-8.
    return c;
}

// The first lines of a text, each ended by CR LF.
AnsiString FirstLines(const std::string& text, int count) {
    // Lines end at LF, and a CR before it is dropped, so LF-only and CR LF files preview alike. A
    // final line without an LF still counts.
    std::string out;
    size_t start = 0;
    for (int n = 0; n < count && start < text.size(); ++n) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out += line + "\r\n";
        // When end is the text's size, start moves past it and the loop stops at its next check.
        start = end + 1;
    }
    return AnsiString(std::move(out));
}

void SetTempStep(WizardStep& step, const char* title, const char* guide) {
    // The whole step is zeroed before the three texts are copied in, bounded by their buffer
    // sizes, so Next is left zero.
    std::memset(&step, 0, sizeof step);
    // Both temporary steps carry this id, which no case of GetNextStep matches, so Next on them
    // returns the zeroed Next.
    SetStepText(step.Id, sizeof step.Id, "ID_IMPORT");
    SetStepText(step.Title, sizeof step.Title, title);
    SetStepText(step.Guide, sizeof step.Guide, guide);
}

}  // namespace

TCSVImport::TCSVImport(TComponent* AOwner) : TWizard(AOwner) {
    Caption = "CSVImport";
    Position = poOwnerFormCenter;
    ClientWidth = 554;
    ClientHeight = 372;

    TPageControl* pages = new TPageControl(this);
    pages->Name = "PageControl";
    pages->SetBounds(0, 0, 554, 280);
    pages->Parent = this;

    // ID_FILENAME
    ID_FILENAME = NewPage(this, pages, "ID_FILENAME");
    Label2 = NewLabel(this, ID_FILENAME, "Label2", "取りこみたいメンバーのデータの入ったCSV形式のファイルを指定してください。", 24, 24);
    EDPath = NewEdit(this, ID_FILENAME, "EDPath", 24, 52, 409, 20);
    // The path is only set through the Ref button, which keeps EDPath and FileName in step.
    EDPath->ReadOnly = true;
    EDPath->Color = clSilver;
    ButtonRef = NewButton(this, ID_FILENAME, "ButtonRef", "参照(&R)", 441, 50, 81);
    ButtonRef->OnClick = [this](TObject* Sender) { ButtonRefClick(Sender); };
    LabelCharCode = NewLabel(this, ID_FILENAME, "LabelCharCode", "文字コード(&C)", 24, 88);
    CBCharCode = new TComboBox(this);
    CBCharCode->Name = "CBCharCode";
    CBCharCode->Style = csDropDownList;
    CBCharCode->SetBounds(120, 84, 140, 20);
    CBCharCode->Parent = ID_FILENAME;
    // The item order must match ccShiftJIS = 0 and ccUTF8 = 1, because ItemIndex is compared with
    // them directly.
    CBCharCode->Items->Add("Shift_JIS");
    CBCharCode->Items->Add("UTF-8");
    // Stays disabled until ShowFileCode finds a file that is readable both ways.
    CBCharCode->Enabled = false;
    CBCharCode->OnChange = [this](TObject* Sender) { CBCharCodeChange(Sender); };
    LabelCharCode->FocusControl = CBCharCode;
    LabelCharCodeNote = NewLabel(this, ID_FILENAME, "LabelCharCodeNote", "", 24, 112);
    LabelCharCodeNote->AutoSize = false;
    LabelCharCodeNote->WordWrap = true;
    LabelCharCodeNote->SetBounds(24, 112, 498, 36);
    LabelPreview = NewLabel(this, ID_FILENAME, "LabelPreview", "ファイルの先頭(&V)", 24, 154);
    MemoPreview = new TMemo(this);
    MemoPreview->Name = "MemoPreview";
    MemoPreview->SetBounds(24, 172, 498, 90);
    MemoPreview->ReadOnly = true;
    MemoPreview->WordWrap = false;
    MemoPreview->ScrollBars = ssBoth;
    MemoPreview->Color = clBtnFace;
    MemoPreview->Parent = ID_FILENAME;
    LabelPreview->FocusControl = MemoPreview;

    // ID_SETFIELD
    ID_SETFIELD = NewPage(this, pages, "ID_SETFIELD");
    PanelAssignTop = NewAlignedPanel(this, ID_SETFIELD, "PanelAssignTop", alTop, 26);
    PanelAssignTop->BevelOuter = bvRaised;
    PanelAssignTop->Color = PaleYellow;
    Label1 = NewLabel(this, PanelAssignTop, "Label1", "インポートするフィールドのリスト(&L)", 8, 7);
    PanelAssignBottom = NewBottomPanel(this, ID_SETFIELD, "PanelAssignBottom", 41);
    PanelAssignBottom->BevelOuter = bvRaised;
    PanelAssignBottom->Color = PaleYellow;
    ButtonAssign = NewButton(this, PanelAssignBottom, "ButtonAssign", " 割り当て(&A)　＞", 130, 8, 137);
    ButtonAssign->OnClick = [this](TObject* Sender) { ButtonAssignClick(Sender); };
    ButtonUnAssign = NewButton(this, PanelAssignBottom, "ButtonUnAssign", "割り当ての解除(&E)", 271, 8, 137);
    ButtonUnAssign->OnClick = [this](TObject* Sender) { ButtonUnAssignClick(Sender); };
    LVFields = NewReportList(this, ID_SETFIELD, "LVFields");
    // Keeps the selected row visible while the buttons have focus; SetAssignment acts on that row.
    LVFields->HideSelection = false;
    Label1->FocusControl = LVFields;
    {
        TListColumn* c = LVFields->Columns->Add();
        c->Caption = "インポートするファイルのフィールド";
        c->Width = 250;
        c = LVFields->Columns->Add();
        c->Caption = "割り当てたいフィールド";
        c->Width = 250;
    }
    PanelAssignBottom->OnResize = [this](TObject* Sender) { PanelAssignBottomResize(Sender); };

    // ID_SELTARGET
    ID_SELTARGET = NewPage(this, pages, "ID_SELTARGET");

    // ID_STARTRECORD
    ID_STARTRECORD = NewPage(this, pages, "ID_STARTRECORD");
    Label3 = NewLabel(this, ID_STARTRECORD, "Label3", "[実行]ボタンを押すと、インポートを開始します。", 24, 24);
    RBDataYes = NewCaptioned<TRadioButton>(this, ID_STARTRECORD, "RBDataYes", "先頭レコードもインポートする(&1)", 40,
                                           60, 400, 17);
    RBDataYes->Checked = true;
    RBDataNo = NewCaptioned<TRadioButton>(this, ID_STARTRECORD, "RBDataNo", "先頭レコードはインポートしない(&2)", 40,
                                          84, 400, 17);
    Label4 = NewLabel(this, ID_STARTRECORD, "Label4",
                      "※先頭レコードがインデックス行で、実質的なデータが含まれていない場合はこちらをご選択ください。",
                      58, 106);
    Label4->AutoSize = false;
    Label4->WordWrap = true;
    Label4->SetBounds(58, 106, 466, 36);

    // ID_IMPORT
    ID_IMPORT = NewPage(this, pages, "ID_IMPORT");
    ILProg = new TImageList(this);
    ILProg->Name = "ILProg";
    ILProg->Width = 16;
    ILProg->Height = 16;
    // The check goes in at index 0 and the cross at index 1, the order OnCSVRecord relies on for
    // ImageIndex.
    ILProg->Add(Mark(true));
    ILProg->Add(Mark(false));
    StatusBar = NewStatusBar(this, ID_IMPORT, "StatusBar");
    LVProg = NewReportList(this, ID_IMPORT, "LVProg");
    LVProg->SmallImages = ILProg;
    {
        TListColumn* c = LVProg->Columns->Add();
        c->Caption = "No.";
        c->Width = 50;
        c = LVProg->Columns->Add();
        c->Caption = "内容";
        c->Width = 250;
        c = LVProg->Columns->Add();
        c->Caption = "インポート状況";
        c->Width = 200;
    }

    TimerImport = new TTimer(this);
    TimerImport->Name = "TimerImport";
    TimerImport->Enabled = false;
    // The interval only delays the start. TimerImportTimer disables the timer before running, so
    // it fires once per import.
    TimerImport->Interval = 100;
    TimerImport->OnTimer = [this](TObject* Sender) { TimerImportTimer(Sender); };

    OnCloseQuery = [this](TObject* Sender, bool& CanClose) { FormCloseQuery(Sender, CanClose); };
    OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };

    // FieldList keeps the column-to-target mapping shown in LVFields, and its callback opens the
    // field dialog with the current target.
    FieldList = new TLVFieldList(LVFields, [this](int Current) { ChooseField(Current); }, "レコード");
    HeaderReader = new TCSVEdit;
    Joiner = new TStrEdit;
    TargetFields = new TStringList;
    // Both steps stay zeroed until StartImport and OnCSVEnd fill them.
    std::memset(&importStep_, 0, sizeof importStep_);
    std::memset(&doneStep_, 0, sizeof doneStep_);
    // Called once by hand, so the columns and buttons are laid out before any resize event.
    PanelAssignBottomResize(PanelAssignBottom);
    DoCreate();
}

TCSVImport::~TCSVImport() {
    BeforeDestruction();
    // Deleting Reader here covers a wizard destroyed while it is set; otherwise RunImport has
    // already deleted and cleared it.
    delete Reader;
    delete TargetFields;
    delete Joiner;
    delete HeaderReader;
    delete FieldList;
}

bool TCSVImport::Execute(const AnsiString& ACaption, TStrings* ATargetFields) {
    Caption = ACaption;
    // Cleared first, so a second Execute keeps no names from the last one, and a null list leaves
    // no targets.
    TargetFields->Clear();
    if (ATargetFields) TargetFields->Assign(ATargetFields);
    return Start();
}

bool TCSVImport::SelectTargetProcedure() {
    Application->MessageBox("TCSVImport::SelectTargetProcedure をオーバーライドしてください。", "",
                            MB_OK | MB_ICONINFORMATION);
    // By default the wizard reports that this must be overridden and then moves on.
    return true;
}

bool TCSVImport::ImportRecord(TStrings* Values) {
    (void)Values;
    Application->MessageBox("TCSVImport::ImportRecord 継承先でこの関数をオーバーライドしてください", "",
                            MB_OK | MB_ICONINFORMATION);
    // By default every record counts as failed.
    return false;
}

void TCSVImport::OnStepFirstShown(WizardStep* Step) {
    // On the file page the column mapping is cleared.
    if (std::strcmp(Step->Id, "ID_FILENAME") == 0) FieldList->ResetMapping();
}

WizardStep* TCSVImport::GetNextStep(WizardStep* Step) {
    const char* id = Step->Id;
    if (std::strcmp(id, "ID_FILENAME") == 0) {
        // EDPath changes only together with FileName, so an empty edit means no file has been
        // picked.
        if (EDPath->Text == "") {
            Info("ファイル名を指定してください。");
            return nullptr;
        }
        // CheckFile and ReadFieldNames each load and convert the whole file and show their own
        // message on failure; returning nullptr keeps the wizard on the page.
        if (!CheckFile(FileName)) return nullptr;
        if (!ReadFieldNames()) return nullptr;
    } else if (std::strcmp(id, "ID_SETFIELD") == 0) {
        // HasAssignment is given the column count of the last SetColumns.
        if (!FieldList->HasAssignment(ColumnCount)) {
            Info("割り当てられているフィールドが１つもありません。");
            return nullptr;
        }
    } else if (std::strcmp(id, "ID_SELTARGET") == 0) {
        if (!SelectTargetProcedure()) return nullptr;
    } else if (std::strcmp(id, "ID_STARTRECORD") == 0) {
        // Next on the last page starts the import instead of advancing.
        StartImport();
        return nullptr;
    }
    return Step->Next;
}

void TCSVImport::ButtonRefClick(TObject* Sender) {
    (void)Sender;
    std::unique_ptr<TFileDialogs> own;
    TFileDialogs* dialogs = FileDialogsOrOwn(own);
    AnsiString path = dialogs->OpenFile("", "CSVファイル(*.csv)|*.csv|すべてのファイル(*.*)|*.*", "csv", "");
    // A cancelled dialog leaves the previous file and its code choice as they were.
    if (path.IsEmpty()) return;
    FileName = path;
    EDPath->Text = path;
    ShowFileCode();
}

void TCSVImport::ShowFileCode() {
    // Records which file the combo box describes, because toInternalCode honours the user's choice
    // only for that path.
    codeFile_ = FileName;
    std::string data;
    FileCode code;
    // A file that cannot be read is shown like one whose code cannot be detected.
    if (!winfs::ReadWholeFile(FileName.std(), data)) code.verdict = FileCode::Unknown;
    else code = ReadCode(data);
    const bool readable = code.verdict == FileCode::Text;
    // For UTF-16 or Unknown, -1 leaves the box empty, so the preview stays blank and
    // toInternalCode later refuses the file.
    CBCharCode->ItemIndex = readable ? code.likelier : -1;
    // The user may switch codes only when both readings are exact; otherwise the detected code is
    // fixed.
    CBCharCode->Enabled = readable && code.BothWays();
    LabelCharCodeNote->Caption = readable && code.BothWays() ? kBothWays : "";
    CBCharCodeChange(CBCharCode);
}

void TCSVImport::CBCharCodeChange(TObject* Sender) {
    (void)Sender;
    std::string data;
    AnsiString preview;
    // The file is read and detected again on each change rather than cached.
    if (CBCharCode->ItemIndex >= 0 && winfs::ReadWholeFile(FileName.std(), data)) {
        const FileCode code = ReadCode(data);
        if (code.verdict == FileCode::Text) {
            // UTF-8 previews the Shift_JIS form, where lost characters show as "?", while
            // Shift_JIS previews the bytes as read. A choice the bytes do not support leaves the
            // preview empty.
            if (CBCharCode->ItemIndex == ccUTF8 && code.utf8) preview = FirstLines(code.utf8Text, 8);
            else if (CBCharCode->ItemIndex == ccShiftJIS && code.sjis) preview = FirstLines(data, 8);
        }
    }
    MemoPreview->Text = preview;
}

void TCSVImport::ButtonAssignClick(TObject* Sender) {
    (void)Sender;
    // Needs a selected row; the dialog opens with that row's current target.
    if (!LVFields->Selected) return;
    ChooseField(FieldList->GetSelectedMapping());
}

void TCSVImport::ButtonUnAssignClick(TObject* Sender) {
    (void)Sender;
    // -1 clears the selected row's target and blanks its second column.
    SetAssignment(-1);
}

void TCSVImport::ChooseField(int Current) {
    std::unique_ptr<TCSVImport2> dialog(new TCSVImport2(this, Current, TargetFields));
    dialog->ShowModal();
    // Cancel or Esc leaves the mapping unchanged, and the dialog is freed when this returns.
    if (dialog->Accepted) SetAssignment(dialog->Selected);
}

void TCSVImport::SetAssignment(int Target) {
    TListItem* item = LVFields->Selected;
    if (!item) return;
    // A target past the end of TargetFields is stored as none.
    if (Target >= TargetFields->Count) Target = -1;
    FieldList->SetSelectedMapping(Target);
    AnsiString name = Target >= 0 ? AnsiString(TargetFields->Strings[Target]) : AnsiString();
    // The second column shows the target name, blank for none; a row without a sub-item is given
    // one.
    if (item->SubItems->Count > 0) item->SubItems->Strings[0] = name;
    else item->SubItems->Add(name);
}

void TCSVImport::PanelAssignBottomResize(TObject* Sender) {
    (void)Sender;
    // Each column takes half the panel less 4 pixels, and the buttons sit on either side of that
    // line. For example, a panel 560 wide gives w = 276: Assign is placed at 137 and ends at 274,
    // and Unassign starts at 278.
    int w = PanelAssignBottom->Width / 2 - 4;
    if (LVFields->Columns->Count >= 2) {
        LVFields->Columns->Items[0]->Width = w;
        LVFields->Columns->Items[1]->Width = w;
    }
    ButtonAssign->Left = w - 2 - ButtonAssign->Width;
    ButtonUnAssign->Left = w + 2;
}

void TCSVImport::FormCloseQuery(TObject* Sender, bool& CanClose) {
    (void)Sender;
    // Outside an import the window closes without asking.
    if (!Importing) return;
    if (Application->MessageBox("インポート実行中です。中断しても宜しいですか？", "",
                                MB_YESNO | MB_ICONQUESTION) == IDNO) {
        CanClose = false;
        return;
    }
    // OnCSVRecord checks this flag at the next record and also calls Terminate itself.
    CancelRequested = true;
    if (Reader) Reader->Terminate();
}

void TCSVImport::FormClose(TObject* Sender, TCloseAction& Action) {
    if (Reader) {
        // The reader is still on the stack below: the owner may free the
        // wizard only once it has returned (RunImport).
        closePending_ = true;
        return;
    }
    TWizard::FormClose(Sender, Action);
}

void TCSVImport::TimerImportTimer(TObject* Sender) {
    (void)Sender;
    // Disabled first, so the timer cannot fire again while RunImport pumps messages.
    TimerImport->Enabled = false;
    RunImport();
}

bool TCSVImport::loadText(const AnsiString& Path, AnsiString& Text) {
    std::string data;
    // Any read failure is reported as a missing file.
    if (!winfs::ReadWholeFile(Path.std(), data)) {
        Info("指定されたファイルが存在しません。");
        return false;
    }
    // toInternalCode shows its own message.
    if (!toInternalCode(Path, data)) return false;
    TStringList lines;
    // Splitting into lines and joining them again gives every line a CR LF, the record delimiter
    // that both CSV readers are given.
    lines.Text = AnsiString(std::move(data));
    Text = lines.Text;
    return true;
}

// Members are stored in Shift_JIS. A file is read as Shift_JIS or as UTF-8
// (with or without its byte-order mark): in the code chosen on the file
// page, else in the one it reads in (the likelier where it reads both).
// A file that reads in neither, or whose characters Shift_JIS cannot hold,
// is refused: an import never stores garbled names.
bool TCSVImport::toInternalCode(const AnsiString& Path, std::string& Data) {
    FileCode code = ReadCode(Data);
    if (code.verdict == FileCode::Utf16) {
        Info("指定されたファイルは UTF-16 で保存されているため、読み込めません。\n"
             "Shift_JIS か UTF-8 で保存したファイルを指定してください。");
        return false;
    }
    // The combo choice applies only to the file it was set for, and only when an item is selected;
    // otherwise the likelier code is used.
    const int choice = codeFile_ == Path && CBCharCode->ItemIndex >= 0 ? CBCharCode->ItemIndex : code.likelier;
    // For example, a file led by the UTF-8 mark with Shift_JIS chosen fails here, because sjis is
    // always false when a mark is present.
    if (code.verdict == FileCode::Unknown || (choice == ccShiftJIS && !code.sjis) || (choice == ccUTF8 && !code.utf8)) {
        Info(kUnknownCode);
        return false;
    }
    if (choice == ccShiftJIS) return true;
    // An exact UTF-8 reading replaces the data with its Shift_JIS form, which already lacks the
    // mark because ReadCode converted only the body after it.
    if (code.utf8Exact) {
        Data = std::move(code.utf8Text);
        return true;
    }
    // The first line holding a character with no Shift_JIS form.
    if (code.bom) Data.erase(0, 3);
    int line = 1;
    size_t start = 0;
    while (start <= Data.size()) {
        size_t end = Data.find('\n', start);
        if (end == std::string::npos) end = Data.size();
        std::string part;
        if (!cp932::fromUtf8Exact(std::string_view(Data).substr(start, end - start), part)) break;
        ++line;
        start = end + 1;
    }
    const AnsiString text = AnsiString("指定されたファイルの ") + IntToStr(line) +
                            " 行目に、Shift_JIS で表せない文字が含まれています。\n"
                            "その文字を書き換えてから、もう一度指定してください。";
    Info(text.c_str());
    return false;
}

bool TCSVImport::CheckFile(const AnsiString& Path) {
    // Checked before reading, so a missing file gets its own message.
    if (!FileExists(Path)) {
        Info("指定されたファイルが存在しません。");
        return false;
    }
    AnsiString text;
    if (!loadText(Path, text)) return false;
    // A file with no text after conversion is refused as holding no data.
    if (text.IsEmpty()) {
        Info("指定されたファイルには、情報が含まれていないようです。");
        return false;
    }
    return true;
}

bool TCSVImport::ReadFieldNames() {
    AnsiString text;
    if (!loadText(FileName, text)) return false;
    TStringList fields;
    // Only record 0 is read, with CR LF as the delimiter; its fields name the columns.
    HeaderReader->GetRecord(text, "\r\n", 0, &fields);
    if (!SetColumns(&fields)) {
        // A first record that cannot be read (a quote never closed).
        Info("指定されたファイルには、情報が含まれていないようです。");
        return false;
    }
    return true;
}

bool TCSVImport::SetColumns(TStrings* Fields) {
    int count = Fields->Count;
    // The mapping survives only when the new file has the same number of columns; any other count
    // starts with no assignments.
    if (count != ColumnCount) FieldList->ResetMapping();
    ColumnCount = count;
    // One row per column: its name and its target's name. (Set item by
    // item: a column name may hold the delimiter of SetRecords.)
    TListItems* items = LVFields->Items;
    items->BeginUpdate();
    items->Clear();
    for (int i = 0; i < count; ++i) {
        TListItem* item = items->Add();
        item->Caption = Fields->Strings[i];
        int target = FieldList->GetMapping(i);
        // A stored target outside TargetFields shows as blank.
        item->SubItems->Add(target >= 0 && target < TargetFields->Count ? AnsiString(TargetFields->Strings[target])
                                                                         : AnsiString());
    }
    items->EndUpdate();
    // No rows means the first record gave no fields; the caller reports this.
    if (items->Count == 0) return false;
    TListItem* first = items->Item[0];
    LVFields->ItemFocused = first;
    // The first row is selected, so Assign works without a click.
    LVFields->Selected = first;
    return true;
}

void TCSVImport::StartImport() {
    SetTempStep(importStep_, "インポート中", "インポートを実行しています...");
    ShowStep(&importStep_);
    // The scan starts from the timer, after this handler has returned, so the import page is
    // painted before the blocking run.
    TimerImport->Enabled = true;
}

void TCSVImport::RunImport() {
    // The flags and counters are reset at the start of each run.
    Importing = true;
    CancelRequested = false;
    ImportedCount = 0;
    FailedCount = 0;
    AnsiString text;
    // On a read failure no reader is made, and the Cancel button is relabelled to close.
    if (!loadText(FileName, text)) {
        Importing = false;
        ButtonCancel->Caption = "閉じる";
        return;
    }
    // Each record, and then the end, come back through the two callbacks during WaitFor.
    Reader = new TCSVEditEx(
        false, text, "\r\n", [this](int index, TStrings* fields) { OnCSVRecord(index, fields); },
        [this] { OnCSVEnd(); });
    // The scan runs here, on this thread, until its end.
    Reader->WaitFor();
    // Deleted and cleared before Importing drops, so the close handlers see no reader from here
    // on.
    delete Reader;
    Reader = nullptr;
    Importing = false;
    // A close asked for during the scan is carried out now, starting from caHide.
    if (closePending_) {
        closePending_ = false;
        TCloseAction action = caHide;
        // The owner may free the wizard here: nothing of it is used after.
        TWizard::FormClose(this, action);
    }
}

void TCSVImport::BuildValues(TStrings* Fields, TStrings* Values) {
    Values->Clear();
    // One empty entry is added per target, so unassigned targets come out as "" and the count
    // matches TargetFields. With targets A, B and C and column 0 mapped to C, fields x and y give
    // "", "", x.
    for (int i = 0; i < TargetFields->Count; ++i) Values->Add("");
    for (int i = 0; i < Fields->Count; ++i) {
        int target = FieldList->GetMapping(i);
        // Out-of-range targets are dropped, and when two columns map to one target, the later
        // column's value wins.
        if (target >= 0 && target < Values->Count) Values->Strings[target] = Fields->Strings[i];
    }
}

void TCSVImport::OnCSVRecord(int RecordIndex, TStrings* Fields) {
    // After a cancel, every later record only repeats the stop request.
    if (CancelRequested) {
        if (Reader) Reader->Terminate();
        return;
    }
    // Record 0 is skipped when the user said it holds no data; it gets no row and is not counted.
    if (RecordIndex == 0 && RBDataNo->Checked) return;
    TStringList values;
    BuildValues(Fields, &values);
    bool ok = ImportRecord(&values);
    if (ok) ++ImportedCount;
    else ++FailedCount;
    // A cancel seen after ImportRecord adds no row, although the count has already changed.
    if (CancelRequested) return;
    TListItem* row = LVProg->Items->Add();
    // Rows are numbered from 1 by record index, so when the first record is skipped the first row
    // reads 2.
    row->Caption = IntToStr(RecordIndex + 1);
    row->ImageIndex = ok ? 0 : 1;
    // The fields are shown joined with commas, whatever the file's separator was.
    row->SubItems->Add(Joiner->Join(Fields, ","));
    row->SubItems->Add(ok ? "インポート成功" : "インポート失敗");
    StatusBar->SimpleText = IntToStr(RecordIndex) + " 件目をインポート中";
    // The page is repainted every few milliseconds, not after every record.
    const auto now = std::chrono::steady_clock::now();
    // lastPump_ starts at the clock's epoch, so the first record pumps.
    if (now - lastPump_ >= TCSVEditEx::PumpInterval) {
        // A close request can arrive only here: FormCloseQuery may set CancelRequested, and
        // FormClose only records closePending_ while Reader is set.
        Application->ProcessMessages();
        lastPump_ = std::chrono::steady_clock::now();
    }
    // The Cancel button stays disabled while records run, so closing the window is the way to
    // stop; OnCSVEnd enables it again.
    if (!CancelRequested) ButtonCancel->Enabled = false;
}

void TCSVImport::OnCSVEnd() {
    // A cancelled import shows no completion page or message.
    if (CancelRequested) return;
    SetTempStep(doneStep_, "インポート完了", "インポート処理が完了いたしました。");
    ShowStep(&doneStep_);
    StatusBar->SimpleText = "インポート完了";
    ButtonCancel->Caption = "閉じる";
    if (FailedCount == 0) {
        Info("インポート処理が完了しました。");
    } else {
        // For example, 10 records stored and 2 refused report 2 of 12 as not imported.
        AnsiString text = AnsiString("インポート処理が完了しました。\r\n") + IntToStr(ImportedCount + FailedCount) +
                          " 件中 " + IntToStr(FailedCount) + " 件はインポートできませんでした。";
        Application->MessageBox(text.c_str(), "", MB_OK | MB_ICONWARNING);
    }
    ButtonCancel->Enabled = true;
}
