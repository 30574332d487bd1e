// Properties in the class library's style: `List->Count`, `List->Text = s`,
// `List->Strings[i]`. Each property holds a pointer to its owner and calls
// the owner's getter and setter; owners are not copyable.
#pragma once
#include <type_traits>

#include "AnsiString.h"

namespace vclprop {

struct NoOps {};

// Read access to the common AnsiString members straight through a
// string-valued property (`Edit->Text.Length()`); the value is cached so
// that c_str() stays valid for the full expression.
template <class P>
struct StringOps {
    int Length() const { return v().Length(); }
    bool IsEmpty() const { return v().IsEmpty(); }
    char* c_str() const { return v().c_str(); }
    int Pos(const AnsiString& s) const { return v().Pos(s); }
    AnsiString SubString(int i, int n) const { return v().SubString(i, n); }
    AnsiString Trim() const { return v().Trim(); }
    AnsiString TrimLeft() const { return v().TrimLeft(); }
    AnsiString TrimRight() const { return v().TrimRight(); }
    AnsiString LowerCase() const { return v().LowerCase(); }
    AnsiString UpperCase() const { return v().UpperCase(); }
    AnsiString AnsiLowerCase() const { return v().AnsiLowerCase(); }
    AnsiString AnsiUpperCase() const { return v().AnsiUpperCase(); }
    int ToInt() const { return v().ToInt(); }
    int ToIntDef(int d) const { return v().ToIntDef(d); }
    double ToDouble() const { return v().ToDouble(); }
    char operator[](int i) const { return v()[i]; }
    const std::string& std() const { return v().std(); }

private:
    const AnsiString& v() const {
        const P& p = static_cast<const P&>(*this);
        p.cache_ = p.Get();
        return p.cache_;
    }
};

template <class P, class T>
using OpsFor = std::conditional_t<std::is_same_v<T, AnsiString>, StringOps<P>, NoOps>;

}  // namespace vclprop

template <class O, class T, T (O::*Getter)() const>
class ReadOnlyProperty : public vclprop::OpsFor<ReadOnlyProperty<O, T, Getter>, T> {
public:
    explicit ReadOnlyProperty(const O* owner) : o_(owner) {}
    ReadOnlyProperty(const ReadOnlyProperty&) = delete;
    ReadOnlyProperty& operator=(const ReadOnlyProperty&) = delete;
    operator T() const { return Get(); }
    T Get() const { return (o_->*Getter)(); }
    // A pointer-valued property reaches through: `Pages->ActivePage->Caption`.
    template <class U = T, class = std::enable_if_t<std::is_pointer_v<U>>>
    U operator->() const {
        return Get();
    }

private:
    friend struct vclprop::StringOps<ReadOnlyProperty>;
    const O* o_;
    mutable std::conditional_t<std::is_same_v<T, AnsiString>, AnsiString, char> cache_{};
};

template <class O, class T, T (O::*Getter)() const, void (O::*Setter)(const T&)>
class Property : public vclprop::OpsFor<Property<O, T, Getter, Setter>, T> {
public:
    explicit Property(O* owner) : o_(owner) {}
    Property(const Property&) = delete;
    operator T() const { return Get(); }
    T Get() const { return (o_->*Getter)(); }
    template <class U = T, class = std::enable_if_t<std::is_pointer_v<U>>>
    U operator->() const {
        return Get();
    }
    Property& operator=(const T& v) {
        (o_->*Setter)(v);
        return *this;
    }
    Property& operator=(const Property& other) { return *this = other.Get(); }
    template <class U = T, class = std::enable_if_t<std::is_same_v<U, AnsiString>>>
    Property& operator=(const char* v) {
        (o_->*Setter)(AnsiString(v));
        return *this;
    }
    template <class U = T, class = std::enable_if_t<std::is_same_v<U, AnsiString>>>
    Property& operator+=(const AnsiString& v) {
        (o_->*Setter)(Get() + v);
        return *this;
    }

private:
    friend struct vclprop::StringOps<Property>;
    O* o_;
    mutable std::conditional_t<std::is_same_v<T, AnsiString>, AnsiString, char> cache_{};
};

// An indexed property whose getter gives a reference or a value: `Strings[i]`.
template <class O, class R, class I, R (O::*Getter)(I) const>
class IndexedProperty {
public:
    explicit IndexedProperty(const O* owner) : o_(owner) {}
    IndexedProperty(const IndexedProperty&) = delete;
    IndexedProperty& operator=(const IndexedProperty&) = delete;
    R operator[](I index) const { return (o_->*Getter)(index); }

private:
    const O* o_;
};
