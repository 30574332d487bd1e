// TCheckControlGroup: a control group enabled only while its linked check
// box (or radio button) is checked (with Invert: only while it is not).
#pragma once
#include "ControlGroup.h"

class TControl;

class TCheckControlGroup : public TControlGroup {
public:
    explicit TCheckControlGroup(TControl* ALinkedControl = nullptr);
    AnsiString ClassName() const override { return "TCheckControlGroup"; }

    // SetEnabled with the checked state of LinkedControl.
    void Update();

    TControl* LinkedControl;
};
