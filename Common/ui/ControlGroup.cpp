/*
 * Walks the group's members and sets each one's enabled state by its class name, recursing into
 * panels and group boxes. Invert flips the flag once at the top, so nested members receive the
 * same flipped value.
 */
#include "ControlGroup.h"

#include "Controls.h"
#include "Menus.h"

TControlGroup::TControlGroup() = default;

TControlGroup::~TControlGroup() = default;

namespace {

void apply(TComponent* member, bool flag) {
    AnsiString cls = member->ClassName();
    // Menu items are handled before the TControl cast, since they are not controls.
    if (cls == "TMenuItem") {
        static_cast<TMenuItem*>(member)->Enabled = flag;
        return;
    }
    auto* control = dynamic_cast<TControl*>(member);
    if (!control) return;
    if (cls == "TButton" || cls == "TRadioButton" || cls == "TCheckBox" || cls == "TDateTimePicker") {
        control->Enabled = flag;
    } else if (cls == "TEdit" || cls == "TComboBox" || cls == "TListBox" || cls == "TListView") {
        control->Enabled = flag;
        control->Color = flag ? clWindow : clBtnFace;
    } else if (cls == "TPanel" || cls == "TGroupBox") {
        control->Enabled = flag;
        auto* container = static_cast<TWinControl*>(control);
        for (int i = 0; i < container->ControlCount; ++i) apply(container->Controls[i], flag);
    }
}

}  // namespace

void TControlGroup::SetEnabled(bool Flag) {
    bool flag = Invert ? !Flag : Flag;
    for (TComponent* member : Members) apply(member, flag);
}
