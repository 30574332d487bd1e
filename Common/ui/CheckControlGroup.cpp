/*
 * Enables or disables the group's members from the checked state of its linked check box or radio
 * button; any other linked control counts as unchecked.
 */
#include "CheckControlGroup.h"

#include "StdCtrls.h"

TCheckControlGroup::TCheckControlGroup(TControl* ALinkedControl) : LinkedControl(ALinkedControl) {}

void TCheckControlGroup::Update() {
    if (!LinkedControl) return;
    bool checked = false;
    if (auto* box = dynamic_cast<TCheckBox*>(LinkedControl))
        checked = box->Checked;
    else if (auto* radio = dynamic_cast<TRadioButton*>(LinkedControl))
        checked = radio->Checked;
    SetEnabled(checked);
}
