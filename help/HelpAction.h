// THelpAction: one command of the help viewer's windows, shared by a menu
// item and a button: its caption and hint go to them when they are
// linked, its Enabled state follows them, and Execute runs OnExecute
// while the command is enabled. The items and buttons fire Execute
// themselves.
#pragma once
#include <vector>

#include "Buttons.h"
#include "Menus.h"
#include "StdCtrls.h"

class THelpAction : public TComponent {
public:
    explicit THelpAction(TComponent* AOwner) : TComponent(AOwner) {}
    AnsiString ClassName() const override { return "THelpAction"; }

    // Runs OnExecute when the command is enabled; true when it ran.
    bool Execute() {
        if (!enabled_ || !OnExecute) return false;
        OnExecute(this);
        return true;
    }
    // The item (or button) fires this command and shows its state.
    void Link(TMenuItem* Item) {
        Item->Caption = Caption;
        Item->Hint = Hint;
        Item->Enabled = enabled_;
        Item->OnClick = [this](TObject*) { Execute(); };
        items_.push_back(Item);
    }
    void Link(TControl* Control) {
        if (Control->Caption == "") Control->Caption = Caption;
        Control->Hint = Hint;
        Control->ShowHint = true;
        Control->Enabled = enabled_;
        Control->OnClick = [this](TObject*) { Execute(); };
        controls_.push_back(Control);
    }

    bool GetEnabled() const { return enabled_; }
    void SetEnabled(const bool& v) {
        enabled_ = v;
        for (TMenuItem* item : items_) item->Enabled = v;
        for (TControl* control : controls_) control->Enabled = v;
    }
    Property<THelpAction, bool, &THelpAction::GetEnabled, &THelpAction::SetEnabled> Enabled{this};

    AnsiString Caption;
    AnsiString Hint;
    TNotifyEvent OnExecute;

private:
    bool enabled_ = true;
    std::vector<TMenuItem*> items_;
    std::vector<TControl*> controls_;
};
