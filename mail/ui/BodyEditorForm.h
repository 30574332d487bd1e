// TBodyEditor: the body of the mail editor, a rich-edit host (TRichEditEx)
// whose edit commands also serve the editor's subject field.
//
// The commands (undo, cut, copy, paste, delete, select all, from the edit
// menu or the text's context menu) act on the field that last took the
// focus: the subject edit or the body. When neither has it they do
// nothing, and the edit menu's cut, copy and delete are disabled.
#pragma once
#include "RichEditExForm.h"
#include "StdCtrls.h"

class TBodyEditor : public TRichEditEx {
public:
    // Which field the commands act on.
    enum { FocusNone = 0, FocusSubject = 1, FocusBody = 2 };

    // The subject edit's OnEnter and OnExit are taken over.
    TBodyEditor(TComponent* Owner, TWinControl* ParentPanel, TMenuItem* EditMenu, bool ReadOnly,
                TEdit* SubjectEdit);
    ~TBodyEditor() override;
    AnsiString ClassName() const override { return "TBodyEditor"; }

    void Undo() override;
    void Cut() override;
    void Copy() override;
    void Paste() override;
    // Removes the selected text of the field (not of a read-only one).
    void Delete() override;
    void SelectAll() override;
    void DoEnter() override;
    void DoExit() override;
    // Cut, copy and delete are enabled when the focused field has selected
    // text.
    void UpdateEditMenu(TObject* Sender) override;

    TEdit* EDSubject;
    int FocusMode = FocusNone;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
};
