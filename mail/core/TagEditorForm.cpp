/*
 * A tag dialog built on TParamEditor that adds a Copy button and converts texts between tag
 * identifiers and tag names. The constructor loads the tag names from Tags.def and Tags.set, along
 * with the member field identifiers and their display names. FormShow fills the rows from
 * FieldIDs, DisplayNames and the tag names by index, and FormClose reads the rows back by the same
 * index and saves any changed names. So DisplayNames must hold an entry for every field
 * identifier, in the same order. FormDestroy frees the three objects before the base's destroy
 * handler runs.
 */
#include "TagEditorForm.h"

#include "Clipbrd.h"
#include "MainHelp.h"
#include "MainPaths.h"
#include "MemberFields.h"
#include "SysUtils.h"
#include "TagExpander.h"
#include "TagSetting.h"
#include "UnitDM.h"
#include "UnitMM.h"

TTagEditor::TTagEditor(TComponent* AOwner, TWinControl* AHost, const AnsiString& ATitle,
                       const AnsiString& AKindName, const AnsiString& ANameCaption,
                       const AnsiString& AValueCaption, TStrings* AParams, bool AEditable, bool AShowHelp,
                       int AMode)
    : TParamEditor(AOwner, AHost, ATitle, AKindName, ANameCaption, AValueCaption, AParams, AEditable, AShowHelp,
                   AMode) {
    // The viewer's "閉じる(&C)" keeps its letter; Copy takes P there.
    ButtonCopy = NewButton(this, PanelMainRight, "ButtonCopy", AMode == 1 ? "コピー(&P)" : "コピー(&C)", 8, 64, 84);
    ButtonCopy->OnClick = [this](TObject* s) { ButtonCopyClick(s); };
    // The Copy button follows the Edit button's state here, and EnableButtons keeps the two
    // together afterwards.
    ButtonCopy->Enabled = ButtonEdit->Enabled;

    // What the form's create handler does beyond the base's.
    AnsiString dataPath = MainPaths ? MainPaths->DataPath : AnsiString();
    TagNames = new TTagSetting(dataPath + "Tags.def", dataPath + "Tags.set");
    FieldIDs = new TStringList;
    DisplayNames = new TStringList;
    TMemberFields::GetFieldIDList(FieldIDs, "CID_");
    TMemberFields::GetParamStrList(DisplayNames);

    OnShow = [this](TObject* s) { FormShow(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    OnDestroy = [this](TObject* s) { FormDestroy(s); };
}

TTagEditor::~TTagEditor() { BeforeDestruction(); }

// For example, "X" gives "<_X_>".
AnsiString TTagEditor::MakeTagID(const AnsiString& FieldID) { return "<_" + FieldID + "_>"; }

void TTagEditor::GetTagIDList(TStrings* List) {
    List->Clear();
    for (int i = 0; i < FieldIDs->Count; ++i) List->Add(MakeTagID(FieldIDs->Strings[i]));
}

void TTagEditor::GetTagNameList(TStrings* List) {
    List->Clear();
    // Yields one name per field, in field order, so index i matches FieldIDs index i.
    for (int i = 0; i < FieldIDs->Count; ++i) List->Add(TagNames->ReadString(FieldIDs->Strings[i]));
}

AnsiString TTagEditor::TagIDsToNames(const AnsiString& Text) {
    AnsiString text = Text;
    for (int i = 0; i < FieldIDs->Count; ++i) {
        AnsiString id = MakeTagID(FieldIDs->Strings[i]);
        // A text without the identifier skips StringReplace.
        if (text.Pos(id) == 0) continue;
        text = StringReplace(text, id, TagNames->ReadString(FieldIDs->Strings[i]), rfReplaceAll);
    }
    return text;
}

AnsiString TTagEditor::TagNamesToIDs(const AnsiString& Text) {
    // Without DM the replacement matches letter case exactly.
    const bool ignoreCase = DM && DM->IgnoreCaseTag != 0;
    AnsiString text = Text;
    for (int i = 0; i < FieldIDs->Count; ++i) {
        AnsiString name = TagNames->ReadString(FieldIDs->Strings[i]);
        // Empty names are skipped. The presence check always ignores case, even when the
        // replacement below does not, so a name that differs only in case is looked for and then
        // left unchanged.
        if (name.IsEmpty() || text.AnsiLowerCase().Pos(name.AnsiLowerCase()) == 0) continue;
        TReplaceFlags flags = rfReplaceAll;
        if (ignoreCase) flags |= rfIgnoreCase;
        text = StringReplace(text, name, MakeTagID(FieldIDs->Strings[i]), flags);
    }
    return text;
}

AnsiString TTagEditor::ExpandTags(const AnsiString& Text, const AnsiString& GroupID, int MemberID) {
    TStringList values;
    {
        TMemberManager members;
        members.GetMember(GroupID, MemberID, &values);
    }
    return ExpandTags(Text, &values);
}

AnsiString TTagEditor::ExpandTags(const AnsiString& Text, TStrings* Values) {
    return TTagExpander(Text).Expand(Values);
}

AnsiString TTagEditor::ExpandSubject(const AnsiString& Text, const AnsiString& GroupID, int MemberID) {
    return TTagExpander::SubjectLine(ExpandTags(Text, GroupID, MemberID));
}

AnsiString TTagEditor::ExpandSubject(const AnsiString& Text, TStrings* Values) {
    return TTagExpander::SubjectLine(ExpandTags(Text, Values));
}

AnsiString TTagEditor::SelectTag() {
    // A choice made in an earlier showing does not count for this one.
    IsOK = false;
    ShowModal();
    if (!IsOK) return AnsiString();
    TListItem* item = ListView->Selected;
    // Returns "" when no row is selected or the row has no sub item.
    if (!item || item->SubItems->Count == 0) return AnsiString();
    return item->SubItems->Strings[0];
}

void TTagEditor::EnableButtons(bool Enable) {
    TParamEditor::EnableButtons(Enable);
    // ButtonCopy is null until the constructor has created it.
    if (ButtonCopy) ButtonCopy->Enabled = Enable;
}

void TTagEditor::HelpClick() { ShowMainHelp("sc_tageditor.htm"); }

void TTagEditor::FormShow(TObject* Sender) {
    TStringList lines;
    TStringList names;
    GetTagNameList(&names);
    // Each row is "display name,tag name", read back in the same order by FormClose.
    for (int i = 0; i < FieldIDs->Count; ++i) lines.Add(DisplayNames->Strings[i] + "," + names.Strings[i]);
    SetParams(&lines);
    TParamEditor::FormShow(Sender);
}

void TTagEditor::FormClose(TObject* Sender, TCloseAction& Action) {
    (void)Sender;
    (void)Action;
    TStringList lines;
    GetParams(&lines);
    bool changed = false;
    // Both bounds keep a short row list, or extra rows, from reading past either list.
    for (int i = 0; i < lines.Count && i < FieldIDs->Count; ++i) {
        // A display name holds no ",": the tag name is everything after
        // the first one, "," included.
        AnsiString line = lines.Strings[i];
        int comma = line.Pos(",");
        // A row without a comma gives an empty name. For example, "Name,a,b" gives "a,b".
        AnsiString name = comma > 0 ? line.SubString(comma + 1, line.Length()) : AnsiString();
        AnsiString field = FieldIDs->Strings[i];
        if (TagNames->ReadString(field) == name) continue;
        TagNames->WriteString(field, name);
        changed = true;
    }
    // Only a change is written: closing the editor unchanged leaves Tags.set as it is.
    if (changed && TagNames->SaveNow()) NamesSaved = true;
}

void TTagEditor::FormDestroy(TObject* Sender) {
    // Each pointer is nulled after delete, so the destructor path finds nothing left to free
    // twice.
    delete FieldIDs;
    FieldIDs = nullptr;
    delete DisplayNames;
    DisplayNames = nullptr;
    delete TagNames;
    TagNames = nullptr;
    TParamEditor::FormDestroy(Sender);
}

void TTagEditor::ButtonCopyClick(TObject* Sender) {
    (void)Sender;
    TListItem* item = ListView->Selected;
    if (!item || item->SubItems->Count == 0) return;
    AnsiString name = item->SubItems->Strings[0];
    // An empty name leaves the clipboard as it was.
    if (!name.IsEmpty()) Clipboard()->AsText = name;
}
