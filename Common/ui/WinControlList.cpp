/*
 * Walks control trees. IsContainer checks a control's class name against ContainerClasses. Flatten
 * recurses through containers and collects the controls that are not containers; FlattenChildrenOf
 * filters that result by direct parent, and FindChildByClass looks one level deep only.
 */
#include "WinControlList.h"

#include "Controls.h"

TWinControlList::TWinControlList() : ContainerClasses(new TStringList) {
    ContainerClasses->Add("TPanel");
    ContainerClasses->Add("TPageControl");
    ContainerClasses->Add("TTabSheet");
    ContainerClasses->Add("TGroupBox");
}

TWinControlList::~TWinControlList() { delete ContainerClasses; }

bool TWinControlList::IsContainer(const TControl* control) const {
    // The match is on the exact class name, so a class that reports another ClassName is not a
    // container.
    return control && ContainerClasses->IndexOf(control->ClassName()) >= 0;
}

void TWinControlList::Flatten(const TWinControl* parent, std::vector<TControl*>& list) const {
    if (!parent) return;
    for (int i = 0; i < parent->GetControlCount(); ++i) {
        TControl* c = parent->GetControl(i);
        auto* container = dynamic_cast<TWinControl*>(c);
        // To be descended into, a control must be a TWinControl with a listed class name; the
        // container itself is never added. A panel holding two buttons contributes just the
        // buttons.
        if (container && IsContainer(c))
            Flatten(container, list);
        else
            list.push_back(c);
    }
}

void TWinControlList::FlattenChildrenOf(const TWinControl* parent, const TWinControl* directParent,
                                        std::vector<TControl*>& list) const {
    list.clear();
    std::vector<TControl*> all;
    Flatten(parent, all);
    for (TControl* c : all)
        if (!directParent || c->GetParent() == directParent) list.push_back(c);
}

TControl* TWinControlList::FindChildByClass(const TWinControl* parent, const AnsiString& className) const {
    if (!parent) return nullptr;
    for (int i = 0; i < parent->GetControlCount(); ++i) {
        TControl* c = parent->GetControl(i);
        // Children held by containers are not searched.
        if (c->ClassName() == className) return c;
    }
    return nullptr;
}
