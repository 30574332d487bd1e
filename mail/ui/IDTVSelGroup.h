// TIDTVSelGroup: the group tree of the group chooser. Selecting a group
// shows nothing; creating, renaming, deleting and moving groups follow the
// group rules of TIDTVGroup.
#pragma once
#include "IDTVGroup.h"

class TIDTVSelGroup : public TIDTVGroup {
public:
    using TIDTVGroup::TIDTVGroup;
    AnsiString ClassName() const override { return "TIDTVSelGroup"; }

    void ChangeID(const AnsiString& ID) override;
};
