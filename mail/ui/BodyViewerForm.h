// TBodyViewer: the read-only view of the selected mail in the main window.
//
// A rich-edit host (TRichEditEx) on the main window's viewer panel, with
// its edit commands in the main window's edit menu. The text is shown with
// SetText (the modified flag is cleared) and sized with SetFontSize (the
// change does not count as an edit); GetText reads it back.
//
// Delete and Select all act on the text while it has the focus (Delete
// leaves a read-only text as it is); otherwise they are the main window's:
// OnDeleteMails deletes the selected mails, OnSelectAllMails selects every
// mail of the list. Either may be left empty; the command then does
// nothing.
#pragma once
#include <functional>

#include "RichEditExForm.h"

class TBodyViewer : public TRichEditEx {
public:
    TBodyViewer(TComponent* Owner, TWinControl* ParentPanel, TMenuItem* EditMenu, bool ReadOnly);
    AnsiString ClassName() const override { return "TBodyViewer"; }

    // The selected text while the text has the focus, else the mails.
    void Delete() override;
    // All text while the text has the focus, else every mail.
    void SelectAll() override;
    // Nothing.
    void DoExit() override;

    std::function<void()> OnDeleteMails;
    std::function<void()> OnSelectAllMails;
};
