// Lists the controls inside a container, looking through the nested
// containers (panels, page controls, tab sheets, group boxes) that hold
// them.
#pragma once
#include <vector>

#include "Classes.h"

class TControl;
class TWinControl;

class TWinControlList : public TObject {
public:
    TWinControlList();
    ~TWinControlList() override;
    AnsiString ClassName() const override { return "TWinControlList"; }

    // Whether the control's class name is one of ContainerClasses.
    bool IsContainer(const TControl* control) const;
    // Appends every control inside parent that is not a container,
    // descending into the containers, in the order each container lists
    // its children (Controls).
    void Flatten(const TWinControl* parent, std::vector<TControl*>& list) const;
    // Clears the list, then appends what Flatten finds whose direct parent
    // is directParent (everything, when directParent is nullptr).
    void FlattenChildrenOf(const TWinControl* parent, const TWinControl* directParent,
                           std::vector<TControl*>& list) const;
    // The first direct child of parent with that class name, or nullptr.
    TControl* FindChildByClass(const TWinControl* parent, const AnsiString& className) const;

    // "TPanel", "TPageControl", "TTabSheet", "TGroupBox".
    TStringList* const ContainerClasses;
};
