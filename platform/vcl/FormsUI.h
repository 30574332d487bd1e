// TForm and the screen object.
//
// A form is a top-level window (or, with a Parent, a child like any other
// control). Forms are built in code: a derived form creates its components
// in its constructor and calls DoCreate() at the end, which fires OnCreate.
// OnDestroy fires from BeforeDestruction(), which ~TForm calls; a derived
// form whose destroy handler uses its own data members calls
// BeforeDestruction() first in its own destructor.
//
// ShowModal shows the form (OnShow), then hands it to the dialog host
// (DialogHost::ShowModal): in the program a real modal loop runs until
// ModalResult is set; in tests the ScriptedDialogHost gives the form to a
// queued hook, which may fill its controls (FindComponent) and click its
// buttons. Either way the form is then asked to close (OnCloseQuery,
// OnClose with caHide); a form that refuses goes back to the host.
//
// Work that lets the events run (a mail session) may run inside a modal
// form's loop; the loop cannot end before that work returns to it. A
// close asked for then takes effect at once all the same: the form is
// asked and told, hidden, and blocks no other window; ShowModal returns
// when the work is done. Until then the form may be shown modally again.
//
// Owners: a form shown modally belongs to the window it was opened from
// (the active one), and a form shown while a modal form runs belongs to
// the innermost modal form; the window manager keeps an owned window in
// front of its owner.
#pragma once
#include <functional>
#include <vector>

#include "Controls.h"
#include "Forms.h"

class QEventLoop;
class QMenuBar;
class QWindow;
class TMainMenu;
typedef WORD TShortCut;

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
typedef Set<TBorderIcon, biSystemMenu, biHelp> TBorderIcons;
enum TPosition {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter
};
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TCloseAction { caNone, caHide, caFree, caMinimize };

typedef std::function<void(TObject* Sender, TCloseAction& Action)> TCloseEvent;
typedef std::function<void(TObject* Sender, bool& CanClose)> TCloseQueryEvent;

class TForm : public TWinControl {
public:
    explicit TForm(TComponent* AOwner);
    ~TForm() override;
    AnsiString ClassName() const override { return "TForm"; }

    void Show();
    void Hide() { SetVisible(false); }
    // The modal result (mrOk, mrCancel...). EInvalidOperation when the
    // form is already visible.
    int ShowModal();
    // A modal form gets ModalResult mrCancel; any other form is asked
    // (OnCloseQuery), told (OnClose) and then hidden, minimised or freed
    // as the close action says. Closing the main form ends the program.
    void Close();
    bool CloseQuery();
    // Deletes the form once the events in hand are done.
    void Release();
    // Fires OnCreate (once); derived forms call it at the end of their constructor.
    void DoCreate();
    // Fires OnDestroy (once).
    void BeforeDestruction();

    void SetFocus() override;
    // Gives the focus to a control of this form (EInvalidOperation when
    // the control cannot take it or the form is hidden or disabled).
    void FocusControl(TWinControl* Control);
    // The focus moved to a control: OnExit / OnEnter along the way.
    void SetFocusedControl(TWinControl* Control);
    TWinControl* FocusedControl() const { return focused_; }
    // A control leaves the form: the form lets go of it.
    void ForgetControl(TControl* Control);
    // The main menu's shortcut, if one of its items has it (and is enabled).
    bool IsShortCut(TShortCut ShortCut);
    // Tab, Enter and Esc when the focused control does not take them.
    bool DialogKey(WORD Key, TShiftState Shift);
    bool IsModal() const { return modal_; }
    bool GetActive() const;
    // The real modal loop (used by the dialog host of the program).
    int RunModalLoop();

    QWidget* ClientWidget() const override { return client_; }
    int GetClientHeight() const override;
    void SetVisible(const bool& value) override;

    TFormBorderStyle GetBorderStyle() const { return borderStyle_; }
    void SetBorderStyle(const TFormBorderStyle& v);
    TBorderIcons GetBorderIcons() const { return borderIcons_; }
    void SetBorderIcons(const TBorderIcons& v);
    TPosition GetPosition() const { return position_; }
    void SetPosition(const TPosition& v) { position_ = v; }
    TFormStyle GetFormStyle() const { return formStyle_; }
    void SetFormStyle(const TFormStyle& v);
    TWindowState GetWindowState() const;
    void SetWindowState(const TWindowState& v);
    TModalResult GetModalResult() const { return modalResult_; }
    void SetModalResult(const TModalResult& v);
    TWinControl* GetActiveControl() const { return activeControl_; }
    void SetActiveControl(TWinControl* const& v);
    TMainMenu* GetMenu() const { return menu_; }
    void SetMenu(TMainMenu* const& v);

    Property<TForm, TFormBorderStyle, &TForm::GetBorderStyle, &TForm::SetBorderStyle> BorderStyle{this};
    Property<TForm, TBorderIcons, &TForm::GetBorderIcons, &TForm::SetBorderIcons> BorderIcons{this};
    Property<TForm, TPosition, &TForm::GetPosition, &TForm::SetPosition> Position{this};
    Property<TForm, TFormStyle, &TForm::GetFormStyle, &TForm::SetFormStyle> FormStyle{this};
    Property<TForm, TWindowState, &TForm::GetWindowState, &TForm::SetWindowState> WindowState{this};
    Property<TForm, TModalResult, &TForm::GetModalResult, &TForm::SetModalResult> ModalResult{this};
    Property<TForm, TWinControl*, &TForm::GetActiveControl, &TForm::SetActiveControl> ActiveControl{this};
    Property<TForm, TMainMenu*, &TForm::GetMenu, &TForm::SetMenu> Menu{this};
    ReadOnlyProperty<TForm, bool, &TForm::GetActive> Active{this};
    // The form sees keys before the focused control.
    bool KeyPreview = false;

    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    bool WidgetEvent(QObject* watched, QEvent* event) override;
    void SetTextBuf(const AnsiString& value) override;
    void ApplyGeometry() override;
    void ApplyVisibility() override;
    virtual void DoClose(TCloseAction& Action);
    // Called when a modal loop ends: asks and tells the form; a refusal
    // sets ModalResult back to mrNone.
    void CloseModal();

private:
    void applyWindowFlags();
    // The window this form belongs to (nullptr: none; toProgram: the
    // program as a whole). A form that belongs to another window or to the
    // program is a dialog window to the window manager (changed only while
    // hidden), which keeps it in front of its owner.
    void setOwner(QWindow* owner, bool toProgram);
    // A form shown while a modal form runs belongs to the innermost one.
    void attachToModal();
    // The user asked a modal form to close while work runs inside its
    // loop: the close takes effect now.
    void closeWhileNested(unsigned run);
    // The form leaves its modal state: hidden, blocking nothing.
    void leaveModal();
    void applyPosition();
    void layoutClient();
    int menuBarHeight() const;
    QWidget* client_;
    QMenuBar* menuBar_ = nullptr;
    QEventLoop* modalLoop_ = nullptr;
    TFormBorderStyle borderStyle_ = bsSizeable;
    TBorderIcons borderIcons_;
    TPosition position_ = poDesigned;
    TFormStyle formStyle_ = fsNormal;
    TModalResult modalResult_ = mrNone;
    TWinControl* activeControl_ = nullptr;
    TWinControl* focused_ = nullptr;
    TMainMenu* menu_ = nullptr;
    bool modal_ = false;
    // The modal run now (each ShowModal counts one).
    unsigned modalRun_ = 0;
    // The user's close took effect before the loop could end.
    bool closedEarly_ = false;
    // Release() came while ShowModal runs: the form goes when it returns.
    bool releaseAfterModal_ = false;
    // The form belongs to another window (see setOwner).
    bool owned_ = false;
    // poDefault/poDefaultPosOnly: the place was chosen (at the first show).
    bool defaultPlaced_ = false;
    bool created_ = false;
    bool destroyFired_ = false;
};

// The window that a box or a dialog opened now belongs to (its opener):
// the active window, else the innermost modal form; nullptr when none.
QWidget* OpenerWindow();

// The key handler of a form that Esc closes: when Key is Esc, takes it
// (Key = 0) and closes the form; true when it did.
bool CloseOnEscape(TForm* Form, WORD& Key);

// The screen: the forms that exist, the active one, the global cursor.
class TScreen : public TComponent {
public:
    TScreen() : TComponent(nullptr) {}
    AnsiString ClassName() const override { return "TScreen"; }

    int GetFormCount() const { return static_cast<int>(forms_.size()); }
    TForm* GetForm(int index) const;
    TForm* GetActiveForm() const;
    TCursor GetCursor() const { return cursor_; }
    // crDefault takes the global cursor back.
    void SetCursor(const TCursor& value);
    int GetWidth() const;
    int GetHeight() const;
    int GetPixelsPerInch() const { return 96; }

    ReadOnlyProperty<TScreen, int, &TScreen::GetFormCount> FormCount{this};
    IndexedProperty<TScreen, TForm*, int, &TScreen::GetForm> Forms{this};
    ReadOnlyProperty<TScreen, TForm*, &TScreen::GetActiveForm> ActiveForm{this};
    Property<TScreen, TCursor, &TScreen::GetCursor, &TScreen::SetCursor> Cursor{this};
    ReadOnlyProperty<TScreen, int, &TScreen::GetWidth> Width{this};
    ReadOnlyProperty<TScreen, int, &TScreen::GetHeight> Height{this};
    ReadOnlyProperty<TScreen, int, &TScreen::GetPixelsPerInch> PixelsPerInch{this};

private:
    friend class TForm;
    std::vector<TForm*> forms_;
    TCursor cursor_ = crDefault;
};

extern TScreen* Screen;
