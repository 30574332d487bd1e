/*
 * Shows a modal dialog for one account's settings, built in code on four tab pages, which reads
 * and writes through the TAccountSetFile it is given. ExecuteNew clears the fields and ExecuteEdit
 * loads one account. Only when OK passes ButtonOKClick's checks (required fields, mail addresses,
 * then CheckNumbers) is Accepted set. The fields are then gathered by CollectParams and added or
 * written back. ButtonOKClick also captures the two checkboxes' yes/no texts, so CollectParams
 * must follow an accepted OK. Key filters limit the number fields as they are typed, and
 * CheckNumbers checks their ranges.
 */
#include "EditAccountForm.h"

#include "DialogButtons.h"
#include "Forms.h"
#include "MailEdit.h"
#include "MainWindowLink.h"
#include "SysUtils.h"

namespace {

void Info(const AnsiString& text) { Application->MessageBox(text.c_str(), "", MB_OK | MB_ICONINFORMATION); }

TGroupBox* NewGroup(TForm* form, TWinControl* parent, const char* name, const char* caption, int top, int height) {
    return NewCaptioned<TGroupBox>(form, parent, name, caption, 8, top, 520, height);
}

// A label with its edit to the right of it, on one row of a group.
TEdit* LabelledEdit(TForm* form, TWinControl* parent, TLabel*& label, const char* labelName, const char* caption,
                    const char* name, int top) {
    // The label sits 3 pixels lower than the edit so their text lines up. FocusControl lets the
    // label's mnemonic move the focus to the edit.
    label = NewLabel(form, parent, labelName, caption, 16, top + 3);
    TEdit* edit = NewEdit(form, parent, name, 140, top, 300);
    label->FocusControl = edit;
    return edit;
}

TCheckBox* NewCheck(TForm* form, TWinControl* parent, const char* name, const char* caption, int top) {
    return NewCheckBox(form, parent, name, caption, 16, top, 360);
}

void WithHint(TControl* control, const char* hint) {
    control->Hint = hint;
    control->ShowHint = true;
}

// Empty text fails, so an empty port is refused. Only ASCII 0-9 count, so signs and spaces fail
// too.
bool AllDigits(const AnsiString& text) {
    if (text.IsEmpty()) return false;
    for (char c : text.std())
        if (c < '0' || c > '9') return false;
    return true;
}

// The longest pause the account file holds: nine digits of milliseconds.
const int kMaxIntervalMs = 999999999;

}  // namespace

// Accounts belongs to the caller; the dialog only reads and writes through it.
TEditAccount::TEditAccount(TComponent* AOwner, TAccountSetFile* AAccounts) : TForm(AOwner), Accounts(AAccounts) {
    Caption = "アカウントの新規追加";
    BorderStyle = bsDialog;
    Position = poScreenCenter;
    KeyPreview = true;
    ClientWidth = 560;
    ClientHeight = 332;

    PanelBottom = NewBottomPanel(this, this, "PanelBottom", 41);
    std::tie(ButtonOK, ButtonCancel) = NewOKCancel(this, PanelBottom, {312, 392, 8, 75, 25, false});
    ButtonHelp = NewButton(this, PanelBottom, "ButtonHelp", "ヘルプ(&H)", 477, 8, 75);

    PageControl = new TPageControl(this);
    PageControl->Name = "PageControl";
    PageControl->SetBounds(8, 8, 544, 283);
    PageControl->Parent = this;

    // 基本
    TabSheetBasic = NewTabSheet(this, PageControl, "TabSheetBasic", "基本");
    Label1 = NewLabel(this, TabSheetBasic, "Label1", "アカウント設定名(&A)", 16, 12);
    EDName = NewEdit(this, TabSheetBasic, "EDName", 16, 30, 300);
    WithHint(EDName, "自分がわかりやすいような、任意の名前をお付けください。");
    Label1->FocusControl = EDName;
    Label3 = NewLabel(this, TabSheetBasic, "Label3", "※任意の名前をお付けください。", 16, 56);
    GroupBox1 = NewGroup(this, TabSheetBasic, "GroupBox1", "送信者の情報", 80, 130);
    EDFromName = LabelledEdit(this, GroupBox1, Label2, "Label2", "名前(&N)", "EDFromName", 24);
    WithHint(EDFromName, "例：山田 太郎");
    EDMail = LabelledEdit(this, GroupBox1, Label4, "Label4", "メールアドレス(&M)", "EDMail", 56);
    WithHint(EDMail, "例：taro@example.co.jp");
    EDReplyTo = LabelledEdit(this, GroupBox1, Label11, "Label11", "返信アドレス(&R)", "EDReplyTo", 88);
    WithHint(EDReplyTo, "返信先メールアドレスを入力します。無記入可です。");

    // SMTP. The servers take S and the POP password W: H is the help
    // button's on every page, P the POP before SMTP box's on its page.
    TabSheetSMTP = NewTabSheet(this, PageControl, "TabSheetSMTP", "SMTP");
    Label5 = NewLabel(this, TabSheetSMTP, "Label5", "SMTPサーバー(&S)", 16, 12);
    EDSMTP = NewEdit(this, TabSheetSMTP, "EDSMTP", 16, 30, 300);
    WithHint(EDSMTP, "例：smtp.example.co.jp");
    Label5->FocusControl = EDSMTP;
    GroupBox2 = NewGroup(this, TabSheetSMTP, "GroupBox2", " 認証付SMTP (AUTH-SMTP) ", 66, 124);
    CBAuthorization = NewCheck(this, GroupBox2, "CBAuthorization", "このサーバーには認証が必要(&A)", 24);
    EDUserID = LabelledEdit(this, GroupBox2, Label6, "Label6", "ユーザーID(&U)", "EDUserID", 52);
    WithHint(EDUserID, "ユーザーIDを入力します。");
    EDPassword = LabelledEdit(this, GroupBox2, Label12, "Label12", "パスワード(&P)", "EDPassword", 84);
    EDPassword->PasswordChar = '*';

    // POP
    TabSheetPOP = NewTabSheet(this, PageControl, "TabSheetPOP", "POP");
    GroupBox3 = NewGroup(this, TabSheetPOP, "GroupBox3", "POP before SMTP", 8, 156);
    CBPopBeforeSmtp = NewCheck(this, GroupBox3, "CBPopBeforeSmtp", "POP before SMTPを実行する(&P)", 24);
    EDPOP = LabelledEdit(this, GroupBox3, Label7, "Label7", "POP3サーバー(&S)", "EDPOP", 52);
    EDPOPUserID = LabelledEdit(this, GroupBox3, Label8, "Label8", "ユーザーID(&I)", "EDPOPUserID", 84);
    EDPOPPass = LabelledEdit(this, GroupBox3, Label9, "Label9", "パスワード(&W)", "EDPOPPass", 116);
    EDPOPPass->PasswordChar = '*';

    // 詳細設定
    TabSheetDetails = NewTabSheet(this, PageControl, "TabSheetDetails", "詳細設定");
    GroupBoxPort = NewGroup(this, TabSheetDetails, "GroupBoxPort", "ポート番号", 8, 88);
    LabelSMTP = NewLabel(this, GroupBoxPort, "LabelSMTP", "&SMTP", 16, 27);
    EDSMTPPort = NewEdit(this, GroupBoxPort, "EDSMTPPort", 64, 24, 64);
    LabelSMTP->FocusControl = EDSMTPPort;
    LabelPOP = NewLabel(this, GroupBoxPort, "LabelPOP", "&POP", 16, 57);
    EDPOPPort = NewEdit(this, GroupBoxPort, "EDPOPPort", 64, 54, 64);
    LabelPOP->FocusControl = EDPOPPort;
    GroupBoxInterval = NewGroup(this, TabSheetDetails, "GroupBoxInterval", "送信間隔", 104, 64);
    EDInterval = NewEdit(this, GroupBoxInterval, "EDInterval", 16, 26, 64);
    Label10 = NewLabel(this, GroupBoxInterval, "Label10", "秒おきにメールを送信(&I)　(小数点第一位の桁まで指定可能)",
                       88, 29);
    Label10->FocusControl = EDInterval;
    // Off unless the user turns it on: without it a server that offers no
    // TLS gets no password (one on this machine excepted).
    GroupBoxSecurity = NewGroup(this, TabSheetDetails, "GroupBoxSecurity", "暗号化", 176, 60);
    CBPlainTextLogin = NewCheck(this, GroupBoxSecurity, "CBPlainTextLogin",
                                "暗号化されていない接続でもパスワードを送信する(&T)", 28);
    CBPlainTextLogin->Width = 480;
    WithHint(CBPlainTextLogin, "サーバーが暗号化(STARTTLS/STLS)に対応していない場合にも、"
                               "SMTP認証とPOPのパスワードを平文で送信します。");

    // The dialog opens on the basic page, where FormShow puts the focus in the name field.
    PageControl->ActivePage = TabSheetBasic;

    ButtonOK->OnClick = [this](TObject* s) { ButtonOKClick(s); };
    ButtonCancel->OnClick = [this](TObject* s) { ButtonCancelClick(s); };
    ButtonHelp->OnClick = [this](TObject* s) { ButtonHelpClick(s); };
    CBAuthorization->OnClick = [this](TObject* s) { CBAuthorizationClick(s); };
    CBPopBeforeSmtp->OnClick = [this](TObject* s) { CBPopBeforeSmtpClick(s); };
    EDSMTPPort->OnKeyPress = [this](TObject* s, char& k) { EDSMTPPortKeyPress(s, k); };
    // Both port fields share the digits-only filter.
    EDPOPPort->OnKeyPress = [this](TObject* s, char& k) { EDSMTPPortKeyPress(s, k); };
    EDInterval->OnKeyPress = [this](TObject* s, char& k) { EDIntervalKeyPress(s, k); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { FormKeyDown(s, k, sh); };
    DoCreate();
    // Runs after DoCreate so the controls start at the new-account defaults, with the server
    // fields greyed out.
    ClearControls();
}

TEditAccount::~TEditAccount() { BeforeDestruction(); }

void TEditAccount::FormShow(TObject* Sender) {
    (void)Sender;
    // Reset on every showing, so closing with Escape, Cancel or the title bar counts as cancelled.
    Accepted = false;
    EDName->SetFocus();
}

void TEditAccount::FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift) {
    (void)Shift;
    if (Key == VK_RETURN) {
        // Clearing Key keeps Enter from going any further once it has run OK's checks.
        Key = 0;
        ButtonOKClick(Sender);
    } else {
        CloseOnEscape(this, Key);
    }
}

AnsiString TEditAccount::ExecuteNew() {
    Caption = "アカウントの新規追加";
    ClearControls();
    ShowModal();
    if (!Accepted) return "";
    // Returns the ID AddAccount gives the new account.
    return Accounts->AddAccount(CollectParams());
}

bool TEditAccount::ExecuteEdit(const AnsiString& ID) {
    Caption = "アカウントの編集";
    LoadAccount(ID);
    ShowModal();
    // Writes into the set only; the caller saves the file.
    if (Accepted) Accounts->WriteAccountParams(ID, CollectParams());
    return Accepted;
}

void TEditAccount::ClearControls() {
    for (TEdit* edit : {EDName, EDFromName, EDMail, EDReplyTo, EDSMTP, EDUserID, EDPassword, EDPOP, EDPOPUserID,
                        EDPOPPass})
        edit->Text = "";
    // 25 and 110 are the standard SMTP and POP3 ports.
    EDSMTPPort->Text = "25";
    EDPOPPort->Text = "110";
    EDInterval->Text = "0";
    CBPlainTextLogin->Checked = false;
    UpdateAuthControls();
    UpdatePopControls();
}

void TEditAccount::LoadAccount(const AnsiString& ID) {
    const AccountParams p = Accounts->GetAccount(ID);
    EDName->Text = p.Name;
    EDMail->Text = p.FromAddress;
    EDFromName->Text = p.FromName;
    EDReplyTo->Text = p.ReplyTo;
    EDSMTP->Text = p.SMTP;
    EDUserID->Text = p.UserID;
    EDPassword->Text = p.Password;
    EDPOP->Text = p.POP;
    EDPOPUserID->Text = p.POPUserID;
    EDPOPPass->Text = p.POPPass;
    // Only the exact text "yes" checks a box; any other stored value leaves it unchecked.
    CBAuthorization->Checked = p.Authorization == "yes";
    CBPopBeforeSmtp->Checked = p.PopBeforeSmtp == "yes";
    CBPlainTextLogin->Checked = p.PlainTextLogin == "yes";
    EDSMTPPort->Text = IntToStr(p.SMTPPort);
    EDPOPPort->Text = IntToStr(p.POPPort);
    // The file holds milliseconds and the field shows seconds: 32300 becomes 32.3.
    EDInterval->Text = FormatInterval(p.Interval * 0.001);
    UpdateAuthControls();
    UpdatePopControls();
}

AccountParams TEditAccount::CollectParams() {
    AccountParams p;
    p.Name = EDName->Text;
    p.FromAddress = EDMail->Text;
    p.FromName = EDFromName->Text;
    p.ReplyTo = EDReplyTo->Text;
    p.SMTP = EDSMTP->Text;
    p.Authorization = AuthorizationText;
    p.UserID = EDUserID->Text;
    p.Password = EDPassword->Text;
    p.PopBeforeSmtp = PopBeforeSmtpText;
    p.POP = EDPOP->Text;
    p.POPUserID = EDPOPUserID->Text;
    p.POPPass = EDPOPPass->Text;
    p.PlainTextLogin = CBPlainTextLogin->Checked ? "yes" : "no";
    // CheckNumbers has already limited both ports to 1..65535 digits.
    p.SMTPPort = StrToInt(EDSMTPPort->Text);
    p.POPPort = StrToInt(EDPOPPort->Text);
    // Rounded, not cut: 32.3 seconds are 32300 milliseconds.
    p.Interval = TAccountSetFile::IntervalFromText(EDInterval->Text);
    return p;
}

void TEditAccount::UpdateAuthControls() {
    const bool on = CBAuthorization->Checked;
    for (TEdit* edit : {EDUserID, EDPassword}) {
        edit->Enabled = on;
        // Disabled fields are painted in the button face colour so they look inactive.
        edit->Color = on ? clWindow : clBtnFace;
    }
}

void TEditAccount::UpdatePopControls() {
    const bool on = CBPopBeforeSmtp->Checked;
    for (TEdit* edit : {EDPOP, EDPOPUserID, EDPOPPass}) {
        edit->Enabled = on;
        edit->Color = on ? clWindow : clBtnFace;
    }
}

AnsiString TEditAccount::FormatInterval(double seconds) { return TAccountSetFile::FormatInterval(seconds); }

bool TEditAccount::CheckNumbers() {
    // Each refusal shows its message, moves to the details page and focuses the bad field, so one
    // return covers all three steps.
    auto refuse = [this](const char* text, TEdit* edit) {
        Info(text);
        PageControl->ActivePage = TabSheetDetails;
        edit->SetFocus();
        return false;
    };
    for (TEdit* edit : {EDSMTPPort, EDPOPPort}) {
        const AnsiString text = edit->Text;
        // The tests run left to right. The length limit keeps long digit strings away from
        // StrToInt. "0" and "65536" fail the range test, and "070000" fails the length test.
        if (!AllDigits(text) || text.Length() > 5 || StrToInt(text) < 1 || StrToInt(text) > 65535)
            return refuse(edit == EDSMTPPort ? "SMTPサーバーのポート番号には、1から65535までの数を入力してください。"
                                             : "POPサーバーのポート番号には、1から65535までの数を入力してください。",
                          edit);
    }
    // Digits with at most one point, and no more milliseconds than the
    // account file holds.
    const AnsiString interval = EDInterval->Text;
    int points = 0, digits = 0;
    for (char c : interval.std()) {
        if (c == '.') ++points;
        else if (c >= '0' && c <= '9') ++digits;
        else digits = -1000;
    }
    bool ok = digits > 0 && points <= 1;
    if (ok) {
        try {
            // Example: "999999.9" gives 999999900 ms and is accepted, while "1000000" gives
            // 1000000000 and is refused. "1.2.3" never reaches this line because it has two
            // points.
            ok = StrToFloat(interval) * 1000 <= kMaxIntervalMs;
        } catch (const Exception&) {
            ok = false;
        }
    }
    if (!ok) return refuse("送信間隔には、0から999999.9までの秒数を半角数字で入力してください。", EDInterval);
    return true;
}

void TEditAccount::ButtonOKClick(TObject* Sender) {
    (void)Sender;
    // The empty-field checks stop at the first empty field. These first six do not change the
    // page.
    if (EDName->Text.IsEmpty()) return Info("アカウント設定名が入力されていません");
    if (EDMail->Text.IsEmpty()) return Info("送信元のメールアドレスが入力されていません");
    if (EDFromName->Text.IsEmpty()) return Info("送信元のお名前が入力されていません");
    if (EDSMTP->Text.IsEmpty()) return Info("送信元のサーバー名が入力されていません");
    if (EDSMTPPort->Text.IsEmpty()) return Info("SMTPサーバーのポート番号が入力されていません");
    if (EDPOPPort->Text.IsEmpty()) return Info("POPサーバーのポート番号が入力されていません");
    if (CBAuthorization->Checked && EDUserID->Text.IsEmpty()) {
        Info("SMTPサーバーでユーザー認証を行う場合は、ユーザーIDが入力をしてください。");
        PageControl->ActivePage = TabSheetSMTP;
        return;
    }
    if (CBPopBeforeSmtp->Checked) {
        const char* missing = nullptr;
        if (EDPOP->Text.IsEmpty()) missing = "POP3サーバー";
        // When several POP fields are empty, the message names the last one tested.
        if (EDPOPUserID->Text.IsEmpty()) missing = "ユーザーID";
        if (EDPOPPass->Text.IsEmpty()) missing = "パスワード";
        if (missing) {
            Info(AnsiString("POP before SMTP を使用する設定にする場合は、") + missing + "を入力してください。");
            PageControl->ActivePage = TabSheetPOP;
            return;
        }
    }
    TMailEdit mailEdit;
    if (!mailEdit.CheckMailAddress(EDMail->Text, "送信元アドレス")) return;
    // The reply address is optional and is checked only when filled in.
    if (!EDReplyTo->Text.IsEmpty() && !mailEdit.CheckMailAddress(EDReplyTo->Text, "返信アドレス")) return;
    if (!CheckNumbers()) return;
    // Captured only here, once every check has passed. CollectParams reads these texts.
    AuthorizationText = CBAuthorization->Checked ? "yes" : "no";
    PopBeforeSmtpText = CBPopBeforeSmtp->Checked ? "yes" : "no";
    Accepted = true;
    Close();
}

void TEditAccount::ButtonCancelClick(TObject* Sender) {
    (void)Sender;
    Close();
}

void TEditAccount::ButtonHelpClick(TObject* Sender) {
    (void)Sender;
    MainWindowLink()->ShowHelp("sc_addaccount.htm");
}

void TEditAccount::CBAuthorizationClick(TObject* Sender) {
    (void)Sender;
    UpdateAuthControls();
}

void TEditAccount::CBPopBeforeSmtpClick(TObject* Sender) {
    (void)Sender;
    UpdatePopControls();
}

void TEditAccount::EDSMTPPortKeyPress(TObject* Sender, char& Key) {
    (void)Sender;
    // Ctrl+A, Ctrl+C, Ctrl+V and the other editing keys keep their work;
    // Backspace is dropped as any character but the digits.
    if (static_cast<unsigned char>(Key) < 0x20 && Key != '\b') return;
    // Setting Key to 0 drops the character. Pasted text passes this filter, which is why
    // CheckNumbers checks the text again.
    if (Key < '0' || Key > '9') Key = 0;
}

void TEditAccount::EDIntervalKeyPress(TObject* Sender, char& Key) {
    (void)Sender;
    // Ctrl+A, Ctrl+C, Ctrl+V and the other editing keys keep their work;
    // Backspace is dropped as any character but the digits.
    if (static_cast<unsigned char>(Key) < 0x20 && Key != '\b') return;
    // Several points can be typed; CheckNumbers refuses more than one.
    if ((Key < '0' || Key > '9') && Key != '.') Key = 0;
}
