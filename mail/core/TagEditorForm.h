// TTagEditor: the tag names and every conversion of a text between the
// two forms of tags. Stored texts hold tag identifiers ("<_" + member
// field identifier + "_>"); the user reads and writes tag names, one per
// member field, kept in Tags.def and Tags.set (TTagSetting). The dialog
// lists each field's display name with its tag name and lets the user
// change the names; closing it stores the changed names in Tags.set.
//
// The mail store keeps one instance (mode 1, a viewer with "閉じる(&C)")
// for its whole life; the mail editor makes one with OK and Cancel to let
// the user pick a tag (SelectTag).
#pragma once
#include "ParamEditorForm.h"

class TTagSetting;
class TMemberTable;

class TTagEditor : public TParamEditor {
public:
    TTagEditor(TComponent* AOwner, TWinControl* AHost, const AnsiString& ATitle, const AnsiString& AKindName,
               const AnsiString& ANameCaption, const AnsiString& AValueCaption, TStrings* AParams, bool AEditable,
               bool AShowHelp, int AMode);
    ~TTagEditor() override;
    AnsiString ClassName() const override { return "TTagEditor"; }

    // "<_" + field identifier + "_>".
    static AnsiString MakeTagID(const AnsiString& FieldID);
    void GetTagIDList(TStrings* List);
    void GetTagNameList(TStrings* List);
    // Every tag identifier replaced by its field's tag name (an empty name
    // removes it), field by field in field order.
    AnsiString TagIDsToNames(const AnsiString& Text);
    // Every tag name replaced by its field's identifier, field by field;
    // letter case is ignored when the option IgnoreCaseTag is set.
    AnsiString TagNamesToIDs(const AnsiString& Text);
    // Every tag identifier replaced by the member's value of its field,
    // the member read from its group's table.
    AnsiString ExpandTags(const AnsiString& Text, const AnsiString& GroupID, int MemberID);
    // The same with the member's 45 values at hand.
    static AnsiString ExpandTags(const AnsiString& Text, TStrings* Values);
    // A subject expanded for a member: as ExpandTags, with line breaks and
    // control bytes made blanks, so a value cannot add a header line.
    AnsiString ExpandSubject(const AnsiString& Text, const AnsiString& GroupID, int MemberID);
    static AnsiString ExpandSubject(const AnsiString& Text, TStrings* Values);
    // Shows the editor modally: the selected row's tag name after OK, else "".
    AnsiString SelectTag();

    void EnableButtons(bool Enable) override;
    void HelpClick() override;

    void FormShow(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void FormDestroy(TObject* Sender);
    void ButtonCopyClick(TObject* Sender);

    TTagSetting* TagNames = nullptr;
    TStringList* FieldIDs = nullptr;
    TStringList* DisplayNames = nullptr;
    TButton* ButtonCopy = nullptr;
    // Whether a close of this editor has written changed names to Tags.set.
    bool NamesSaved = false;
};
