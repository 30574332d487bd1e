// TControlGroup: enables or disables a group of controls (and menu items)
// at once.
#pragma once
#include <vector>

#include "Classes.h"

class TComponent;

class TControlGroup : public TObject {
public:
    TControlGroup();
    ~TControlGroup() override;
    AnsiString ClassName() const override { return "TControlGroup"; }

    void Add(TComponent* Member) { Members.push_back(Member); }
    // Enables (true) or disables the members; with Invert the opposite.
    // Buttons, radio buttons, check boxes, date pickers and menu items
    // change Enabled; edits, combo boxes, list boxes and list views also
    // take the window colour when enabled and the button-face colour when
    // disabled; panels and group boxes change Enabled and pass the same on
    // to every control inside them. Other controls are left alone.
    void SetEnabled(bool Flag);

    // The members (not owned).
    std::vector<TComponent*> Members;
    bool Invert = false;
};
