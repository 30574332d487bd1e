// TTemplateEditor: the modeless window that edits one template's text.
// The template list that opens it (its owner is the application, so it
// outlives the list's window) gives it the template's identifier and
// three callbacks: OnSave stores the text (the identifier may be filled
// in by it: a new template gets its identifier when it is first saved),
// OnEditEnded and OnRefresh run when the window closes. The window frees
// itself when closed; OnFreed tells the list it is gone.
#pragma once
#include <functional>

#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "FormsUI.h"
#include "Menus.h"

class TRichEditEx;

class TTemplateEditor : public TForm {
public:
    // Stores the text under the identifier; true when it was stored.
    typedef std::function<bool(AnsiString& ID, const AnsiString& Text)> TSaveEvent;
    typedef std::function<void(const AnsiString& ID)> TIDEvent;

    explicit TTemplateEditor(TComponent* AOwner);
    ~TTemplateEditor() override;
    AnsiString ClassName() const override { return "TTemplateEditor"; }

    void FormCreate(TObject* Sender);
    void FormDestroy(TObject* Sender);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);

    void OpenNew(const AnsiString& ID, TSaveEvent AOnSave, TIDEvent AOnEditEnded, TIDEvent AOnRefresh);
    void OpenEdit(const AnsiString& ID, const AnsiString& Text, TSaveEvent AOnSave, TIDEvent AOnEditEnded,
                  TIDEvent AOnRefresh);
    // OnSave with the text; the modified flag is cleared when it was stored.
    void MSaveAsClick(TObject* Sender);
    void MCloseClick(TObject* Sender);
    // Drops every callback (the owner is going).
    void Detach();

    TStatusBar* StatusBar1;
    TPanel* PanelMain;
    TMainMenu* MainMenu1;
    TMenuItem* File1;
    TMenuItem* MSaveAs;
    TMenuItem* MClose;
    TMenuItem* Edit1;

    AnsiString TemplateID;
    TRichEditEx* Editor = nullptr;
    TSaveEvent OnSave;
    TIDEvent OnEditEnded;
    TIDEvent OnRefresh;
    std::function<void(TTemplateEditor*)> OnFreed;

private:
    bool Store();
};
