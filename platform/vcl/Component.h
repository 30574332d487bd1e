// TComponent: named objects owned by another component. An owner deletes
// the components it owns when it is deleted (the last one first), and a
// component tells its owner when it goes. Components that keep a pointer
// to another one ask for a free notification (FreeNotification) and clear
// the pointer in Notification(opRemove).
#pragma once
#include <vector>

#include "Classes.h"
#include "Sets.h"

enum TOperation { opInsert, opRemove };
enum TComponentStateItem { csLoading, csReading, csWriting, csDestroying, csDesigning, csAncestor, csUpdating };
typedef Set<TComponentStateItem, csLoading, csUpdating> TComponentState;

CORVANE_EXCEPTION(EComponentError, Exception);
CORVANE_EXCEPTION(EInvalidOperation, Exception);

// A signed integer as wide as a pointer (the class library's Tag type).
typedef long NativeInt;

class TComponent : public TPersistent {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    AnsiString ClassName() const override { return "TComponent"; }

    // The owned component of that name (letter case ignored), or nullptr.
    TComponent* FindComponent(const AnsiString& AName) const;
    // Takes a component into this one's ownership (removing it from its
    // former owner) / gives it up without deleting it.
    void InsertComponent(TComponent* AComponent);
    void RemoveComponent(TComponent* AComponent);
    // Deletes every owned component, the last one first.
    void DestroyComponents();
    // AComponent's Notification(this, opRemove) is called when this one is
    // deleted (both ways: each tells the other).
    void FreeNotification(TComponent* AComponent);
    void RemoveFreeNotification(TComponent* AComponent);
    // Marks the component as being destroyed (idempotent).
    virtual void Destroying();

    AnsiString GetName() const { return name_; }
    // EComponentError when the name is not an identifier or another
    // component of the same owner holds it.
    virtual void SetName(const AnsiString& value);
    TComponent* GetOwner() const { return owner_; }
    NativeInt GetTag() const { return tag_; }
    void SetTag(const NativeInt& value) { tag_ = value; }
    int GetComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* GetComponent(int index) const;
    int GetComponentIndex() const;
    TComponentState GetComponentState() const { return state_; }

    Property<TComponent, AnsiString, &TComponent::GetName, &TComponent::SetName> Name{this};
    ReadOnlyProperty<TComponent, TComponent*, &TComponent::GetOwner> Owner{this};
    Property<TComponent, NativeInt, &TComponent::GetTag, &TComponent::SetTag> Tag{this};
    ReadOnlyProperty<TComponent, int, &TComponent::GetComponentCount> ComponentCount{this};
    IndexedProperty<TComponent, TComponent*, int, &TComponent::GetComponent> Components{this};
    ReadOnlyProperty<TComponent, int, &TComponent::GetComponentIndex> ComponentIndex{this};
    ReadOnlyProperty<TComponent, TComponentState, &TComponent::GetComponentState> ComponentState{this};

protected:
    // Called on the owner and, through it, on every component it owns when
    // a component is inserted or removed, and on every component that asked
    // for a free notification of a component being deleted.
    virtual void Notification(TComponent* AComponent, TOperation Operation);
    TComponentState state_;

private:
    void insert(TComponent* c);
    void remove(TComponent* c);
    TComponent* owner_ = nullptr;
    AnsiString name_;
    NativeInt tag_ = 0;
    std::vector<TComponent*> components_;
    std::vector<TComponent*> freeNotifies_;
};

// Whether the text is a valid identifier (a letter or "_", then letters,
// digits or "_").
bool IsValidIdent(const AnsiString& ident);
