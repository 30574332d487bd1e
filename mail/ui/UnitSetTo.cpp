/*
 * Lets the user set recipients either as a group or as a list of addresses. The constructor builds
 * the window and buttons, and DoCreate runs FormCreate, which allocates AddressList. Each FormShow
 * picks the page from ToText and builds the group selector and address editor anew. OK reads the
 * active page into ToText, DispText and IncludeSubGroup, sets IsOK and closes. FormDestroy frees
 * the two editors and the list.
 */
#include "UnitSetTo.h"

#include "DialogButtons.h"
#include "Forms.h"
#include "MailListEditorForm.h"
#include "MainWindowLink.h"
#include "SelectGroupForm.h"
#include "UnitIDMail.h"
#include "VirtualKeys.h"

TSetTo::TSetTo(TComponent* AOwner, const AnsiString& ARecipients, bool AIncludeSubGroup)
    : TForm(AOwner), ToText(ARecipients), IncludeSubGroup(AIncludeSubGroup) {
    Name = "SetTo";
    BorderStyle = bsDialog;
    Position = poScreenCenter;
    // KeyPreview lets FormKeyDown see Enter and Escape before the focused control does.
    KeyPreview = true;
    ClientWidth = 448;
    ClientHeight = 400;

    PanelBottom = NewBottomPanel(this, this, "PanelBottom", 40);
    std::tie(ButtonOK, ButtonCancel) = NewOKCancel(this, PanelBottom, {196, 281, 8, 75});
    ButtonOK->OnClick = [this](TObject* s) { ButtonOKClick(s); };
    ButtonCancel->OnClick = [this](TObject* s) { ButtonCancelClick(s); };
    ButtonHelp = NewButton(this, PanelBottom, "ButtonHelp", "ヘルプ(&H)", 366, 8, 75);
    ButtonHelp->OnClick = [this](TObject* s) { ButtonHelpClick(s); };

    PageControl1 = new TPageControl(this);
    PageControl1->Name = "PageControl1";
    PageControl1->Style = tsButtons;
    PageControl1->Align = alClient;
    PageControl1->Parent = this;
    tsSelGroup = NewTabSheet(this, PageControl1, "tsSelGroup", "グループで指定");
    tsMailList = NewTabSheet(this, PageControl1, "tsMailList", "メールアドレスで指定");

    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnDestroy = [this](TObject* s) { FormDestroy(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { FormKeyDown(s, k, sh); };
    // DoCreate runs only after OnCreate is assigned, so AddressList exists before the first
    // FormShow.
    DoCreate();
}

TSetTo::~TSetTo() { BeforeDestruction(); }

void TSetTo::FormCreate(TObject* Sender) {
    (void)Sender;
    Caption = "送信先の設定";
    AddressList = new TStringList();
}

void TSetTo::FormDestroy(TObject* Sender) {
    (void)Sender;
    delete MailListEditor;
    MailListEditor = nullptr;
    delete SelectGroup;
    SelectGroup = nullptr;
    delete AddressList;
    AddressList = nullptr;
}

void TSetTo::FormShow(TObject* Sender) {
    (void)Sender;
    // Resetting IsOK on every show means a dialog shown again and then cancelled reports false.
    IsOK = false;
    TIDMail idMail;
    const bool isGroup = idMail.IsGroupID(ToText);
    AddressList->Clear();
    if (!isGroup) {
        PageControl1->ActivePage = tsMailList;
        // Addresses are parsed from ToText only when it is not a group identifier; otherwise the
        // address page starts empty.
        idMail.GetAddressList(ToText, AddressList);
    } else {
        PageControl1->ActivePage = tsSelGroup;
    }
    // Shown once more: the pages are built anew.
    delete MailListEditor;
    MailListEditor = nullptr;
    delete SelectGroup;
    SelectGroup = nullptr;
    SelectGroup = new TSelectGroup(this, tsSelGroup, false, true, true, IncludeSubGroup,
                                   isGroup ? ToText : AnsiString(), "送信先のグループを選択してください。");
    MailListEditor = new TMailListEditor(this, tsMailList, "メールアドレス", AddressList, true);
}

void TSetTo::FormClose(TObject* Sender, TCloseAction& Action) {
    (void)Sender;
    (void)Action;
}

void TSetTo::ButtonOKClick(TObject* Sender) {
    (void)Sender;
    if (PageControl1->ActivePage == tsSelGroup) {
        // A false result keeps the dialog open and leaves the results unchanged.
        if (!SelectGroup->GetResult()) return;
        ToText = SelectGroup->GroupID;
        DispText = SelectGroup->GroupName;
        IncludeSubGroup = SelectGroup->IncludeSubGroup;
    } else {
        MailListEditor->GetList(AddressList);
        // An empty address list is refused, and the dialog stays open.
        if (AddressList->Count == 0) {
            Application->MessageBox("最低でも1つのメールアドレスを追加してください", "警告",
                                    MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        TIDMail idMail;
        ToText = idMail.GetAddressText(AddressList);
        DispText = ToText;
    }
    IsOK = true;
    Close();
}

void TSetTo::ButtonCancelClick(TObject* Sender) {
    (void)Sender;
    Close();
}

void TSetTo::ButtonHelpClick(TObject* Sender) {
    (void)Sender;
    MainWindowLink()->ShowHelp("sc_setto.htm");
}

void TSetTo::FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift) {
    (void)Shift;
    if (Key == VK_RETURN) {
        // Clearing Key consumes Enter, so the focused control does not act on it too.
        Key = 0;
        ButtonOKClick(Sender);
    } else {
        CloseOnEscape(this, Key);
    }
}

AnsiString CutRecipientsText(const AnsiString& Text, int Width) {
    // Example: Width 10 with a 12-byte text gives keep 6, so the result is 6 bytes plus "..." (9
    // bytes). A 9-byte text is returned whole.
    if (Text.Length() < Width) return Text;
    int keep = Width - 4;
    if (keep <= 0) return "...";
    // A lead byte as the last byte kept would leave half a character.
    if (Text.IsLeadByte(keep)) --keep;
    return Text.SubString(1, keep) + "...";
}
