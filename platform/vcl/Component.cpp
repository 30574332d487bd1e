/*
 * Gives components an owner tree and two-way free notifications. An owner keeps the components it
 * owns in components_, requires their non-empty names to be unique, and deletes them last-first
 * when it is destroyed. FreeNotification links two components both ways, so whichever goes first
 * tells the other through Notification(opRemove) and unlinks itself. Notification carries
 * insertions and removals down to every owned component.
 */
#include "Component.h"

#include <algorithm>

// Letters, digits and underscore, and not starting with a digit. Bytes outside ASCII fail, so
// "_a1" passes and "1a" fails.
bool IsValidIdent(const AnsiString& ident) {
    const std::string& s = ident.std();
    if (s.empty()) return false;
    auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    if (!alpha(s[0])) return false;
    for (char c : s)
        if (!alpha(c) && !(c >= '0' && c <= '9')) return false;
    return true;
}

TComponent::TComponent(TComponent* AOwner) {
    // The name is still empty here, so the duplicate-name check cannot throw.
    if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
    // csDestroying is marked first, so the code reached from here can tell the component is going.
    Destroying();
    // Everyone who keeps a pointer to this component lets go of it.
    while (!freeNotifies_.empty()) {
        // The partner's own list is cleaned before it is told, so its Notification does not reach
        // back into this list.
        TComponent* c = freeNotifies_.back();
        freeNotifies_.pop_back();
        auto& back = c->freeNotifies_;
        back.erase(std::remove(back.begin(), back.end(), this), back.end());
        c->Notification(this, opRemove);
    }
    // Owned components are deleted before this component leaves its own owner.
    DestroyComponents();
    if (owner_) owner_->RemoveComponent(this);
}

void TComponent::Destroying() { state_ << csDestroying; }

void TComponent::insert(TComponent* c) {
    // Low-level linking with no notification.
    components_.push_back(c);
    c->owner_ = this;
}

void TComponent::remove(TComponent* c) {
    components_.erase(std::remove(components_.begin(), components_.end(), c), components_.end());
    c->owner_ = nullptr;
}

void TComponent::InsertComponent(TComponent* AComponent) {
    // Inserting under the same owner is a no-op. A clashing non-empty name throws before anything
    // changes. A component owned elsewhere leaves that owner first, which sends its opRemove.
    if (!AComponent || AComponent->owner_ == this) return;
    if (!AComponent->name_.IsEmpty() && FindComponent(AComponent->name_))
        throw EComponentError("A component named " + AComponent->name_ + " already exists");
    if (AComponent->owner_) AComponent->owner_->RemoveComponent(AComponent);
    insert(AComponent);
    Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
    if (!AComponent || AComponent->owner_ != this) return;
    // Owners hear of the removal while the component is still in their list.
    Notification(AComponent, opRemove);
    remove(AComponent);
}

void TComponent::DestroyComponents() {
    while (!components_.empty()) {
        TComponent* c = components_.back();
        // Unlinked before delete, so its destructor finds owner_ null and does not call back into
        // RemoveComponent. No notification is sent on this path.
        remove(c);
        delete c;
    }
}

void TComponent::FreeNotification(TComponent* AComponent) {
    // Null and self are ignored, and each list holds the other at most once.
    if (!AComponent || AComponent == this) return;
    if (std::find(freeNotifies_.begin(), freeNotifies_.end(), AComponent) == freeNotifies_.end())
        freeNotifies_.push_back(AComponent);
    if (std::find(AComponent->freeNotifies_.begin(), AComponent->freeNotifies_.end(), this) ==
        AComponent->freeNotifies_.end())
        AComponent->freeNotifies_.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
    if (!AComponent) return;
    freeNotifies_.erase(std::remove(freeNotifies_.begin(), freeNotifies_.end(), AComponent), freeNotifies_.end());
    auto& other = AComponent->freeNotifies_;
    other.erase(std::remove(other.begin(), other.end(), this), other.end());
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
    // A removal drops any free-notification link first, so no list keeps a pointer to the leaving
    // component.
    if (Operation == opRemove && AComponent) RemoveFreeNotification(AComponent);
    // Every owned component hears of it too (a copy: handlers may change the list).
    std::vector<TComponent*> owned = components_;
    for (auto it = owned.rbegin(); it != owned.rend(); ++it)
        if (*it != AComponent) (*it)->Notification(AComponent, Operation);
}

TComponent* TComponent::FindComponent(const AnsiString& AName) const {
    // Case-insensitive, and an empty name never matches.
    if (AName.IsEmpty()) return nullptr;
    for (TComponent* c : components_)
        if (c->name_.AnsiCompareIC(AName) == 0) return c;
    return nullptr;
}

void TComponent::SetName(const AnsiString& value) {
    // This comparison is case-sensitive. Changing only the case of the component's own name still
    // passes, since the match found is this component.
    if (value == name_) return;
    // An empty name is always allowed and is never checked for clashes.
    if (!value.IsEmpty() && !IsValidIdent(value))
        throw EComponentError("'" + value + "' is not a valid component name");
    if (owner_ && !value.IsEmpty()) {
        TComponent* other = owner_->FindComponent(value);
        if (other && other != this) throw EComponentError("A component named " + value + " already exists");
    }
    name_ = value;
}

TComponent* TComponent::GetComponent(int index) const {
    // Throws EListError for an index outside 0..ComponentCount-1.
    if (index < 0 || index >= GetComponentCount())
        throw EListError("List index out of bounds (" + AnsiString(index) + ")");
    return components_[index];
}

int TComponent::GetComponentIndex() const {
    // -1 for a component without an owner.
    if (!owner_) return -1;
    const auto& list = owner_->components_;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}
