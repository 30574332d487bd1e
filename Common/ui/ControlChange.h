// TControlChange: carries the callback through which the changes of bound
// controls reach their owner (TControlValues::ControlChanged).
#pragma once
#include <functional>

#include "Classes.h"

class TControl;

typedef std::function<void(TControl* Control)> TControlChangeCallback;

class TControlChange : public TObject {
public:
    explicit TControlChange(TControlChangeCallback ACallback);
    ~TControlChange() override;
    AnsiString ClassName() const override { return "TControlChange"; }

    // A bound control changed: calls Callback with it (when there is one).
    void Changed(TControl* Control);

    TControlChangeCallback Callback;
};
