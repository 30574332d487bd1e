/*
 * Builds and runs the member edit dialog. The constructor lays out six pages of edits and combo
 * boxes in code and ends with DoCreate; FormCreate then finds one control per member field, by the
 * name TMemberFields gives, and keeps them in FieldControls, whose order is the order of every
 * Values list. FormShow fills those controls from Values in edit mode or clears them, and OK
 * copies their texts back into Values and sets Accepted. While a surname or given name is typed,
 * the input composition events go to Compose, which appends the kana typed to the read-only
 * reading edits. The mail and URL buttons hand an address to the desktop.
 */
#include "UnitPersonalInfo.h"

#include <string>

#include "DialogButtons.h"
#include "Forms.h"
#include "Kana.h"
#include "MemberFields.h"
#include "ShellApi.h"
#include "SysUtils.h"
#include "UnitPersonalInfoRubi.h"

TPersonalInfo* PersonalInfo = nullptr;

namespace {

// ---- readings ----

// Half-width forms of the full-width katakana 0x8340..0x8396 (0x837F is
// not a character), in code order.
const char* const HALF_KATAKANA[] = {
    "ｧ", "ｱ", "ｨ", "ｲ", "ｩ", "ｳ", "ｪ", "ｴ", "ｫ", "ｵ", "ｶ", "ｶﾞ", "ｷ", "ｷﾞ", "ｸ", "ｸﾞ", "ｹ", "ｹﾞ",
    "ｺ", "ｺﾞ", "ｻ", "ｻﾞ", "ｼ", "ｼﾞ", "ｽ", "ｽﾞ", "ｾ", "ｾﾞ", "ｿ", "ｿﾞ", "ﾀ", "ﾀﾞ", "ﾁ", "ﾁﾞ", "ｯ",
    "ﾂ", "ﾂﾞ", "ﾃ", "ﾃﾞ", "ﾄ", "ﾄﾞ", "ﾅ", "ﾆ", "ﾇ", "ﾈ", "ﾉ", "ﾊ", "ﾊﾞ", "ﾊﾟ", "ﾋ", "ﾋﾞ", "ﾋﾟ",
    "ﾌ", "ﾌﾞ", "ﾌﾟ", "ﾍ", "ﾍﾞ", "ﾍﾟ", "ﾎ", "ﾎﾞ", "ﾎﾟ", "ﾏ", "ﾐ", "ﾑ", "ﾒ", "ﾓ", "ｬ", "ﾔ", "ｭ", "ﾕ",
    "ｮ", "ﾖ", "ﾗ", "ﾘ", "ﾙ", "ﾚ", "ﾛ", "ﾜ", "ﾜ", "ｲ", "ｴ", "ｦ", "ﾝ", "ｳﾞ", "ｶ", "ｹ",
};
// 0x40..0x96 holds 87 codes; without 0x7F that leaves 86 entries, one for each katakana isKatakana
// accepts.
static_assert(sizeof(HALF_KATAKANA) / sizeof(HALF_KATAKANA[0]) == 86, "0x8340..0x8396 without 0x837F");

// These are 83 codes, and halfWidthReading moves them onto the first 83 katakana codes
// (0x40..0x93, skipping 0x7F).
bool isHiragana(unsigned char lead, unsigned char trail) { return lead == 0x82 && trail >= 0x9F && trail <= 0xF1; }
bool isKatakana(unsigned char lead, unsigned char trail) {
    return lead == 0x83 && trail >= 0x40 && trail <= 0x96 && trail != 0x7F;
}
// The prolonged sound mark and the voiced marks.
bool isKanaMark(unsigned char lead, unsigned char trail) {
    return lead == 0x81 && (trail == 0x5B || trail == 0x4A || trail == 0x4B);
}
// Single-byte kana, which a reading may already hold; they are copied unchanged.
bool isHalfKana(unsigned char c) { return c >= 0xA6 && c <= 0xDF; }

// Whether a text is all kana: what a reading is made of.
bool isKanaText(const AnsiString& text) {
    const std::string& s = text.std();
    // The empty text is not kana, so an empty pre-edit or commit never becomes a reading.
    if (s.empty()) return false;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // A lead byte with no byte after it is judged as a single byte. Any byte outside the kana
        // sets, such as a Latin letter, digit, space or kanji, makes the whole text non-kana.
        if (IsDBCSLeadByte(c) && i + 1 < s.size()) {
            unsigned char t = static_cast<unsigned char>(s[i + 1]);
            if (!isHiragana(c, t) && !isKatakana(c, t) && !isKanaMark(c, t)) return false;
            i += 2;
        } else {
            if (!isHalfKana(c)) return false;
            ++i;
        }
    }
    return true;
}

// A kana text as the input context gives the reading of a result: in
// half-width katakana (hiragana and full-width katakana are converted,
// half-width kana stays).
AnsiString halfWidthReading(const AnsiString& kana) {
    const std::string& s = kana.std();
    std::string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // Single bytes, and a lead byte with nothing after it, are copied as they are.
        if (!(IsDBCSLeadByte(c) && i + 1 < s.size())) {
            out += s[i++];
            continue;
        }
        unsigned char t = static_cast<unsigned char>(s[i + 1]);
        if (isHiragana(c, t)) {
            // Hiragana lie in the katakana's order, without the gap at 0x7F.
            int k = t - 0x9F;
            c = 0x83;
            t = static_cast<unsigned char>(0x40 + k + (0x40 + k >= 0x7F ? 1 : 0));
        }
        if (isKatakana(c, t)) {
            // The table index drops the gap: 0x40 gives 0, 0x7E gives 62 and 0x80 gives 63. An
            // entry can be longer than one byte, so the result may be longer than the input.
            out += HALF_KATAKANA[t - 0x40 - (t > 0x7F ? 1 : 0)];
        } else if (c == 0x81 && t == 0x5B) {
            out += "ｰ";
        } else if (c == 0x81 && t == 0x4A) {
            out += "ﾞ";
        } else if (c == 0x81 && t == 0x4B) {
            out += "ﾟ";
        } else {
            // Any other double-byte character, such as a kanji, is kept whole.
            out.append(s, i, 2);
        }
        i += 2;
    }
    return AnsiString(std::move(out));
}

// A Web page that may be handed to the desktop: http, https or mailto.
bool isOpenableAddress(const AnsiString& url) {
    // Lowercased so that a scheme typed in capitals still matches.
    AnsiString lower = url.LowerCase();
    for (const char* scheme : {"http://", "https://", "mailto:"}) {
        if (lower.Pos(scheme) == 1 && lower.Length() > static_cast<int>(std::char_traits<char>::length(scheme)))
            return true;
    }
    return false;
}

// ---- building the form ----

int widthOf(const char* control) {
    // Control names map to field identifiers with the "CID_" prefix, as GetFieldIDList builds
    // them; a control with no field gets width 0.
    int index = TMemberFields::IndexOfID(AnsiString("CID_") + control);
    return index < 0 ? 0 : TMemberFields::Field(index).Width;
}

TLabel* makeLabel(TComponent* owner, TWinControl* parent, const char* caption, int left, int top,
                  TWinControl* focus = nullptr) {
    // With a focus control, the label's "&" accelerator moves input to that control.
    TLabel* l = NewLabel(owner, parent, "", caption, left, top);
    if (focus) l->FocusControl = focus;
    return l;
}

TEdit* makeEdit(TComponent* owner, TWinControl* parent, const AnsiString& name, int left, int top, int width) {
    TEdit* e = NewEdit(owner, parent, name, left, top, width);
    // The typed text is capped at the field's declared width, and GetFieldWidthList reads the
    // width back from here.
    e->MaxLength = widthOf(name.c_str());
    return e;
}

TComboBox* makeCombo(TComponent* owner, TWinControl* parent, const AnsiString& name, int left, int top,
                     int width) {
    auto* c = new TComboBox(owner);
    // The name must match the field's control name, or FormCreate's FindComponent cannot find the
    // box.
    c->Name = name;
    c->SetBounds(left, top, width, 21);
    c->MaxLength = widthOf(name.c_str());
    c->DropDownCount = 16;
    c->Parent = parent;
    return c;
}

}  // namespace

TPersonalInfo::TPersonalInfo(TComponent* AOwner, const AnsiString& ACaption) : TForm(AOwner) {
    BorderStyle = bsDialog;
    Position = poScreenCenter;
    KeyPreview = true;
    ClientWidth = 440;
    ClientHeight = 312;
    // The handlers are wired before DoCreate at the end of the constructor, by which time every
    // control exists.
    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { FormKeyDown(s, k, sh); };
    OnDestroy = [this](TObject* s) { FormDestroy(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };

    PanelBottom = NewBottomPanel(this, this, "PanelBottom", 41);
    std::tie(ButtonOK, ButtonCancel) = NewOKCancel(this, PanelBottom, {254, 346, 9, 84, 23});
    ButtonOK->OnClick = [this](TObject* s) { ButtonOKClick(s); };
    ButtonCancel->OnClick = [this](TObject* s) { ButtonCancelClick(s); };

    PageControl = new TPageControl(this);
    PageControl->Name = "PageControl";
    PageControl->Style = tsButtons;
    PageControl->Align = alClient;
    PageControl->Parent = this;

    // 名前
    TSName = NewTabSheet(this, PageControl, "TSName", "名前");
    // Each edit is made before its label so the label can take it as its focus control.
    EDSei = makeEdit(this, TSName, "EDSei", 110, 16, 120);
    EDMei = makeEdit(this, TSName, "EDMei", 290, 16, 120);
    makeLabel(this, TSName, "姓(&S)", 16, 20, EDSei);
    makeLabel(this, TSName, "名(&M)", 250, 20, EDMei);
    ButtonRubi = NewButton(this, TSName, "ButtonRubi", "フリガナ(&R)", 16, 40, 84, 23);
    // The readings sit under the names: borderless, read-only, out of the tab order.
    EDSeiRubi = makeEdit(this, TSName, "EDSeiRubi", 110, 41, 120);
    EDMeiRubi = makeEdit(this, TSName, "EDMeiRubi", 290, 41, 120);
    for (TEdit* e : {EDSeiRubi, EDMeiRubi}) {
        e->ReadOnly = true;
        e->TabStop = false;
        e->ParentColor = true;
    }
    EDDispName = makeEdit(this, TSName, "EDDispName", 110, 80, 300);
    EDNickname = makeEdit(this, TSName, "EDNickname", 110, 108, 300);
    CBGender = makeCombo(this, TSName, "CBGender", 110, 136, 80);
    CBLand = makeCombo(this, TSName, "CBLand", 110, 164, 220);
    EDProfile = makeEdit(this, TSName, "EDProfile", 110, 192, 300);
    makeLabel(this, TSName, "表示上の名前(&D)", 16, 84, EDDispName);
    makeLabel(this, TSName, "ニックネーム(&N)", 16, 112, EDNickname);
    makeLabel(this, TSName, "性別(&G)", 16, 140, CBGender);
    makeLabel(this, TSName, "国籍(&L)", 16, 168, CBLand);
    makeLabel(this, TSName, "プロファイル(&P)", 16, 196, EDProfile);

    // メール and URL: five rows each, the text, its kind and a button.
    TSMail = NewTabSheet(this, PageControl, "TSMail", "メール");
    TSURL = NewTabSheet(this, PageControl, "TSURL", "URL");
    makeLabel(this, TSMail, "メールアドレス", 40, 12);
    makeLabel(this, TSMail, "区分", 256, 12);
    makeLabel(this, TSURL, "URL", 40, 12);
    makeLabel(this, TSURL, "区分", 256, 12);
    for (int i = 0; i < 5; ++i) {
        AnsiString n = IntToStr(i + 1);
        // The rows sit at 32, 62, 92, 122 and 152.
        int top = 32 + i * 30;
        AnsiString accel = "&" + n;
        EDMail[i] = makeEdit(this, TSMail, "EDMail" + n, 40, top, 208);
        CBMailGroup[i] = makeCombo(this, TSMail, "CBMailGroup" + n, 256, top, 90);
        ButtonSendMail[i] = NewButton(this, TSMail, "ButtonSendMail" + n, "送信", 354, top - 1, 60, 23);
        // The click handlers read the row from Tag; the control names "EDMail1".."EDMail5" must
        // match the field declarations.
        ButtonSendMail[i]->Tag = i;
        ButtonSendMail[i]->OnClick = [this](TObject* s) { ButtonSendMailClick(s); };
        makeLabel(this, TSMail, accel.c_str(), 20, top + 4, EDMail[i]);

        EDURL[i] = makeEdit(this, TSURL, "EDURL" + n, 40, top, 208);
        CBURLGroup[i] = makeCombo(this, TSURL, "CBURLGroup" + n, 256, top, 90);
        ButtonJumpToURL[i] = NewButton(this, TSURL, "ButtonJumpToURL" + n, "移動", 354, top - 1, 60, 23);
        ButtonJumpToURL[i]->Tag = i;
        ButtonJumpToURL[i]->OnClick = [this](TObject* s) { ButtonJumpToURLClick(s); };
        makeLabel(this, TSURL, accel.c_str(), 20, top + 4, EDURL[i]);
    }

    // 住所
    TSAddress = NewTabSheet(this, PageControl, "TSAddress", "住所");
    EDZip = makeEdit(this, TSAddress, "EDZip", 120, 16, 100);
    CBState = makeCombo(this, TSAddress, "CBState", 120, 46, 120);
    EDCity = makeEdit(this, TSAddress, "EDCity", 120, 76, 290);
    EDNumber = makeEdit(this, TSAddress, "EDNumber", 120, 106, 290);
    EDBuilding = makeEdit(this, TSAddress, "EDBuilding", 120, 136, 290);
    makeLabel(this, TSAddress, "郵便番号(&Z)", 16, 20, EDZip);
    makeLabel(this, TSAddress, "都道府県(&S)", 16, 50, CBState);
    makeLabel(this, TSAddress, "市町村（区）(&C)", 16, 80, EDCity);
    makeLabel(this, TSAddress, "番地(&A)", 16, 110, EDNumber);
    makeLabel(this, TSAddress, "建物名(&B)", 16, 140, EDBuilding);

    // 電話: the kind first, then the number.
    TSTel = NewTabSheet(this, PageControl, "TSTel", "電話");
    makeLabel(this, TSTel, "区分", 40, 12);
    makeLabel(this, TSTel, "電話番号", 176, 12);
    for (int i = 0; i < 5; ++i) {
        AnsiString n = IntToStr(i + 1);
        int top = 32 + i * 30;
        CBTelG[i] = makeCombo(this, TSTel, "CBTelG" + n, 40, top, 128);
        EDTel[i] = makeEdit(this, TSTel, "EDTel" + n, 176, top, 200);
        makeLabel(this, TSTel, ("&" + n).c_str(), 20, top + 4, CBTelG[i]);
    }

    // 備考
    TSMemo = NewTabSheet(this, PageControl, "TSMemo", "備考");
    Memo = new TMemo(this);
    Memo->Name = "Memo";
    // The memo's width comes from the identifier "CID_Memo".
    Memo->MaxLength = widthOf("Memo");
    Memo->ScrollBars = ssVertical;
    Memo->Align = alClient;
    Memo->Parent = TSMemo;
    // inMemo_ lets Enter start a new line in the memo instead of pressing OK.
    Memo->OnEnter = [this](TObject* s) { MemoEnter(s); };
    Memo->OnExit = [this](TObject* s) { MemoExit(s); };

    PageControl->ActivePage = TSName;
    ButtonRubi->OnClick = [this](TObject* s) { ButtonRubiClick(s); };
    EDSei->OnChange = [this](TObject* s) { EDSeiChange(s); };
    EDMei->OnChange = [this](TObject* s) { EDMeiChange(s); };
    EDSei->OnExit = [this](TObject* s) { EDSeiMeiExit(s); };
    EDMei->OnExit = [this](TObject* s) { EDSeiMeiExit(s); };

    Caption = ACaption;
    // This comes last because FormCreate looks the controls up by name.
    DoCreate();
}

TPersonalInfo::~TPersonalInfo() { BeforeDestruction(); }

void TPersonalInfo::FormCreate(TObject* Sender) {
    (void)Sender;
    // The reading hooks on the two name edits.
    EDSei->OnComposition = [this](TObject* s, const AnsiString& p, const AnsiString& c) { EDSeiComposition(s, p, c); };
    EDMei->OnComposition = [this](TObject* s, const AnsiString& p, const AnsiString& c) { EDMeiComposition(s, p, c); };

    // Values lives from FormCreate to FormDestroy, so callers read it after ShowModal and before
    // the form is deleted.
    Values = new TStringList;
    FieldControls.clear();
    // Index i of FieldControls, of Values and of the field declarations name the same field. Each
    // declared Control must be a control built in the constructor.
    for (int i = 0; i < TMemberFields::Count; ++i)
        FieldControls.push_back(static_cast<TWinControl*>(FindComponent(TMemberFields::Field(i).Control)));

    TMemberFields::GetGenders(CBGender->Items);
    TMemberFields::GetCountries(CBLand->Items);
    TMemberFields::GetPrefectures(CBState->Items);
    // Each of the five mail, URL and phone rows gets its own copy of the kind list.
    for (int i = 0; i < 5; ++i) {
        TMemberFields::GetTelKinds(CBTelG[i]->Items);
        TMemberFields::GetMailKinds(CBMailGroup[i]->Items);
        TMemberFields::GetURLKinds(CBURLGroup[i]->Items);
    }
}

void TPersonalInfo::FormDestroy(TObject* Sender) {
    (void)Sender;
    delete Values;
    Values = nullptr;
    FieldControls.clear();
}

void TPersonalInfo::FormClose(TObject* Sender, TCloseAction& Action) {
    (void)Sender;
    (void)Action;
}

void TPersonalInfo::GetFieldIDList(TStrings* List, const AnsiString& Prefix) {
    List->Clear();
    // Example: the prefix "CID_" gives "CID_EDSei" and so on, in field order.
    for (TWinControl* c : FieldControls) List->Add(Prefix + c->Name);
}

void TPersonalInfo::GetFieldWidthList(TStrings* List) {
    List->Clear();
    for (TWinControl* c : FieldControls) {
        // A control that is neither an edit, a combo box nor a memo reports 50. Before FormCreate
        // the list is empty.
        int width = 50;
        if (auto* e = dynamic_cast<TEdit*>(c)) width = e->MaxLength;
        else if (auto* cb = dynamic_cast<TComboBox*>(c)) width = cb->MaxLength;
        else if (auto* m = dynamic_cast<TCustomMemo*>(c)) width = m->MaxLength;
        List->Add(IntToStr(width));
    }
}

void TPersonalInfo::GetParamStrList(TStrings* List) {
    TMemberFields::GetParamStrList(List);
    // The message only warns; the list stays as TMemberFields filled it.
    if (List->Count != GetFieldCount()) {
        AnsiString msg = "TPersonalInfo::GetParamStrList 内部警告　フィールドの数が不正である可能性。(" +
                         IntToStr(List->Count) + "/" + IntToStr(GetFieldCount()) + ")";
        Application->MessageBox(msg.c_str(), "", MB_ICONINFORMATION);
    }
}

void TPersonalInfo::CompleteDispName(TStrings* Values) { TMemberFields::CompleteDispName(Values); }

void TPersonalInfo::FormShow(TObject* Sender) {
    (void)Sender;
    // Cleared on every show, so closing by Esc or Cancel reports no acceptance.
    Accepted = false;
    inMemo_ = false;
    seiComposition_ = Composition();
    meiComposition_ = Composition();
    PageControl->ActivePage = TSName;
    if (EditMode == 1) {
        // loading_ keeps NameChanged from overwriting the stored display name and clearing the
        // stored readings while the names are set.
        loading_ = true;
        for (int i = 0; i < GetFieldCount(); ++i) {
            TWinControl* c = FieldControls[i];
            if (c == Memo) continue;
            // A field past the end of Values is shown empty.
            c->Text = i < Values->Count ? AnsiString(Values->Strings[i]) : AnsiString();
        }
        // The memo always takes the last value, whatever its place among the fields.
        Memo->Text = Values->Count > 0 ? AnsiString(Values->Strings[Values->Count - 1]) : AnsiString();
        loading_ = false;
    } else {
        // Any EditMode other than 1 starts from empty controls.
        for (TWinControl* c : FieldControls) c->Text = "";
    }
    if (EDSei->CanFocus()) EDSei->SetFocus();
}

void TPersonalInfo::FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift) {
    (void)Sender;
    (void)Shift;
    // While a combo box's list is open, Enter and Esc are left to the list.
    for (TWinControl* c : FieldControls)
        if (auto* cb = dynamic_cast<TComboBox*>(c); cb && cb->DroppedDown) return;
    // Esc cancels even inside the memo; Enter there goes to the memo.
    if (Key == VK_RETURN && !inMemo_) {
        Key = 0;
        ButtonOKClick(this);
    } else if (Key == VK_ESCAPE) {
        Key = 0;
        ButtonCancelClick(this);
    }
}

void TPersonalInfo::ButtonOKClick(TObject* Sender) {
    (void)Sender;
    // One of the two names is enough; the dialog stays open without either.
    if (EDSei->Text.IsEmpty() && EDMei->Text.IsEmpty()) {
        Application->MessageBox("姓名が入力されていません。", "", MB_ICONINFORMATION);
        return;
    }
    Values->BeginUpdate();
    Values->Clear();
    // Values is rebuilt in FieldControls order, one text per field, the memo at its own place.
    for (TWinControl* c : FieldControls) Values->Add(c->Text);
    Values->EndUpdate();
    Accepted = true;
    ModalResult = mrOk;
}

void TPersonalInfo::ButtonCancelClick(TObject* Sender) {
    (void)Sender;
    ModalResult = mrCancel;
}

void TPersonalInfo::OpenAddress(const AnsiString& address) {
    ShellExecute(nullptr, "open", address.c_str(), "", "", SW_SHOWNORMAL);
}

void TPersonalInfo::ButtonSendMailClick(TObject* Sender) {
    auto* button = dynamic_cast<TComponent*>(Sender);
    // A sender that is not a component falls back to row 0.
    int row = button ? static_cast<int>(button->Tag) : 0;
    if (row < 0 || row > 4) return;
    AnsiString address = EDMail[row]->Text;
    if (address.IsEmpty()) {
        Application->MessageBox("メールアドレスが指定されていません。", "", MB_ICONINFORMATION);
        return;
    }
    // The address is handed to the desktop as a mailto link without further checks.
    OpenAddress("mailto:" + address);
}

void TPersonalInfo::ButtonJumpToURLClick(TObject* Sender) {
    auto* button = dynamic_cast<TComponent*>(Sender);
    int row = button ? static_cast<int>(button->Tag) : 0;
    if (row < 0 || row > 4) return;
    AnsiString url = EDURL[row]->Text;
    if (url.IsEmpty()) {
        Application->MessageBox("URLが指定されていません。", "", MB_ICONINFORMATION);
        return;
    }
    // Only Web and mail addresses go to the desktop: a file path or any
    // other scheme typed here would run whatever the desktop opens it with.
    if (!isOpenableAddress(url)) {
        AnsiString msg = "このURLは開けません。\nhttp://、https://、mailto: で始まるアドレスだけを開くことができます。\n" + url;
        Application->MessageBox(msg.c_str(), "", MB_ICONINFORMATION);
        return;
    }
    OpenAddress(url);
}

void TPersonalInfo::ButtonRubiClick(TObject* Sender) {
    (void)Sender;
    // The dialog starts from the current readings.
    TEditRubi* dialog = new TEditRubi(this, EDSeiRubi->Text, EDMeiRubi->Text);
    // The dialog is deleted if ShowModal throws, and the exception goes on to the caller.
    try {
        dialog->ShowModal();
    } catch (...) {
        delete dialog;
        throw;
    }
    // The readings change only when the reading dialog was accepted.
    if (dialog->Accepted) {
        EDSeiRubi->Text = dialog->SeiRubi;
        EDMeiRubi->Text = dialog->MeiRubi;
    }
    delete dialog;
}

void TPersonalInfo::NameChanged(TEdit* name, TEdit* reading) {
    if (loading_) return;
    // The display name is rebuilt on every change of either name, replacing any typed one.
    // Example: surname "山田" and an empty given name give "山田 ".
    EDDispName->Text = EDSei->Text + " " + EDMei->Text;
    // Compose only appends, so emptying a name is what resets its reading.
    if (name->Text.IsEmpty()) reading->Text = "";
}

void TPersonalInfo::EDSeiChange(TObject* Sender) {
    (void)Sender;
    NameChanged(EDSei, EDSeiRubi);
}

void TPersonalInfo::EDMeiChange(TObject* Sender) {
    (void)Sender;
    NameChanged(EDMei, EDMeiRubi);
}

void TPersonalInfo::EDSeiMeiExit(TObject* Sender) { (void)Sender; }

void TPersonalInfo::MemoEnter(TObject* Sender) {
    (void)Sender;
    inMemo_ = true;
}

void TPersonalInfo::MemoExit(TObject* Sender) {
    (void)Sender;
    inMemo_ = false;
}

void TPersonalInfo::EDSeiComposition(TObject* Sender, const AnsiString& PreeditText, const AnsiString& CommitText) {
    (void)Sender;
    Compose(seiComposition_, EDSeiRubi, PreeditText, CommitText);
}

void TPersonalInfo::EDMeiComposition(TObject* Sender, const AnsiString& PreeditText, const AnsiString& CommitText) {
    (void)Sender;
    Compose(meiComposition_, EDMeiRubi, PreeditText, CommitText);
}

// The reading of a result is the kana the composition was typed as: the
// last pre-edit text made only of kana (before it was converted to
// kanji), or the committed text itself when that is kana.
void TPersonalInfo::Compose(Composition& state, TEdit* readingEdit, const AnsiString& PreeditText,
                            const AnsiString& CommitText) {
    AnsiString reading;
    // On a commit, the saved pre-edit kana is used first; otherwise the committed text is used
    // when it is itself kana. The saved reading is cleared for the next word.
    if (!CommitText.IsEmpty()) {
        if (!state.reading.IsEmpty()) reading = state.reading;
        else if (isKanaText(CommitText)) reading = CommitText;
        state.reading = "";
    }
    if (!PreeditText.IsEmpty()) {
        // A converted pre-edit such as kanji is not kana, so the kana typed before conversion
        // stays saved. Example: "や", "やま", "やまだ", then "山田": "やまだ" is kept.
        if (isKanaText(PreeditText)) state.reading = PreeditText;
    } else if (CommitText.IsEmpty()) {
        // An event with neither text ends the composition without a commit, so nothing saved
        // carries over.
        state.reading = "";  // the composition was cancelled
    }
    // The reading grows by each committed word in half-width form; an event without a commit adds
    // "".
    AnsiString text = readingEdit->Text + halfWidthReading(reading);
    // With RubiZen the whole reading, earlier parts included, is turned to full-width kana each
    // time.
    if (RubiZen) text = TKana().ToFullWidthKana(text);
    // The edit is written only when the text differs.
    if (text != readingEdit->Text) readingEdit->Text = text;
}
