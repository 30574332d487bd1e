// TObject and the string lists of the class library.
#pragma once
#include <functional>
#include <vector>

#include "AnsiString.h"
#include "Exceptions.h"
#include "Property.h"

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;
    virtual AnsiString ClassName() const { return "TObject"; }
};

typedef std::function<void(TObject* Sender)> TNotifyEvent;

class TPersistent : public TObject {
public:
    AnsiString ClassName() const override { return "TPersistent"; }
};

enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStrings;
typedef std::function<int(TStrings* List, int Index1, int Index2)> TStringListSortCompare;

// A list of strings with an object pointer per line. Text joins the lines
// with CR LF after each; setting Text splits at CR LF, a lone CR or a lone LF.
class TStrings : public TPersistent {
public:
    TStrings() = default;
    AnsiString ClassName() const override { return "TStrings"; }

    virtual int Add(const AnsiString& s);
    int AddObject(const AnsiString& s, TObject* object);
    virtual void Insert(int index, const AnsiString& s);
    void InsertObject(int index, const AnsiString& s, TObject* object);
    virtual void Delete(int index);
    virtual void Clear();
    void Exchange(int index1, int index2);
    void Move(int curIndex, int newIndex);
    virtual int IndexOf(const AnsiString& s) const;
    int IndexOfName(const AnsiString& name) const;
    int IndexOfObject(TObject* object) const;
    void Assign(const TStrings* source);
    void AddStrings(const TStrings* source);
    bool Equals(const TStrings* other) const;
    void BeginUpdate();
    void EndUpdate();
    // Shift_JIS paths; failure throws EFOpenError / EFCreateError.
    void LoadFromFile(const AnsiString& fileName);
    void SaveToFile(const AnsiString& fileName) const;

    AnsiString GetText() const;
    virtual void SetText(const AnsiString& text);
    AnsiString GetCommaText() const;
    void SetCommaText(const AnsiString& text);
    int GetCount() const { return static_cast<int>(items_.size()); }
    // The line at index (EStringListError outside 0..Count-1). Lists backed
    // by a widget override Get and Put.
    virtual AnsiString Get(int index) const;
    virtual void Put(int index, const AnsiString& s);
    TObject*& GetObject(int index) const;
    AnsiString GetName(int index) const;
    AnsiString GetValue(const AnsiString& name) const;
    void SetValue(const AnsiString& name, const AnsiString& value);

    ReadOnlyProperty<TStrings, int, &TStrings::GetCount> Count{this};
    Property<TStrings, AnsiString, &TStrings::GetText, &TStrings::SetText> Text{this};
    Property<TStrings, AnsiString, &TStrings::GetCommaText, &TStrings::SetCommaText> CommaText{this};
    // Strings[i] reads and writes a line through Get and Put.
    class StringRef : public vclprop::StringOps<StringRef> {
    public:
        StringRef(TStrings* list, int index) : list_(list), index_(index) {}
        operator AnsiString() const { return Get(); }
        AnsiString Get() const { return list_->Get(index_); }
        StringRef& operator=(const AnsiString& v) {
            list_->Put(index_, v);
            return *this;
        }
        StringRef& operator=(const char* v) { return *this = AnsiString(v); }
        StringRef& operator=(const StringRef& r) { return *this = r.Get(); }
        StringRef& operator+=(const AnsiString& v) { return *this = Get() + v; }

    private:
        friend struct vclprop::StringOps<StringRef>;
        TStrings* list_;
        int index_;
        mutable AnsiString cache_;
    };
    class StringsProperty {
    public:
        explicit StringsProperty(TStrings* o) : o_(o) {}
        StringsProperty(const StringsProperty&) = delete;
        StringRef operator[](int index) const { return StringRef(o_, index); }

    private:
        TStrings* o_;
    } Strings{this};
    IndexedProperty<TStrings, TObject*&, int, &TStrings::GetObject> Objects{this};
    IndexedProperty<TStrings, AnsiString, int, &TStrings::GetName> Names{this};

    // Values["name"] reads and writes the value of a name=value line.
    class ValueRef {
    public:
        ValueRef(TStrings* list, AnsiString name) : list_(list), name_(std::move(name)) {}
        operator AnsiString() const { return list_->GetValue(name_); }
        ValueRef& operator=(const AnsiString& v) {
            list_->SetValue(name_, v);
            return *this;
        }

    private:
        TStrings* list_;
        AnsiString name_;
    };
    class ValuesProperty {
    public:
        explicit ValuesProperty(TStrings* o) : o_(o) {}
        ValuesProperty(const ValuesProperty&) = delete;
        ValueRef operator[](const AnsiString& name) const { return ValueRef(o_, name); }

    private:
        TStrings* o_;
    } Values{this};

protected:
    struct Item {
        AnsiString s;
        TObject* object = nullptr;
    };
    // Whether two lines are the same for IndexOf (letter case ignored here).
    virtual int CompareStrings(const AnsiString& a, const AnsiString& b) const;
    virtual void Changing() {}
    virtual void Changed() {}
    void CheckIndex(int index, bool allowEnd = false) const;
    mutable std::vector<Item> items_;
    int updateCount_ = 0;
};

class TStringList : public TStrings {
public:
    TStringList() = default;
    AnsiString ClassName() const override { return "TStringList"; }

    int Add(const AnsiString& s) override;
    void Insert(int index, const AnsiString& s) override;
    int IndexOf(const AnsiString& s) const override;
    // Binary search of a sorted list; index is where s is or would go.
    bool Find(const AnsiString& s, int& index) const;
    virtual void Sort();
    void CustomSort(TStringListSortCompare compare);
    // For code that moves many lines at once (a record table's fields):
    // the line at index as the list holds it, without a copy; and
    // Strings[index] = AnsiString(data, length) without the text in
    // between (the line's storage is reused). Both throw EStringListError
    // outside 0..Count-1, as Strings[index] does.
    const AnsiString& LineAt(int index) const;
    void SetLine(int index, const char* data, size_t length);

    bool GetSorted() const { return sorted_; }
    void SetSorted(const bool& v);
    TDuplicates GetDuplicates() const { return duplicates_; }
    void SetDuplicates(const TDuplicates& v) { duplicates_ = v; }
    bool GetCaseSensitive() const { return caseSensitive_; }
    void SetCaseSensitive(const bool& v);

    Property<TStringList, bool, &TStringList::GetSorted, &TStringList::SetSorted> Sorted{this};
    Property<TStringList, TDuplicates, &TStringList::GetDuplicates, &TStringList::SetDuplicates> Duplicates{this};
    Property<TStringList, bool, &TStringList::GetCaseSensitive, &TStringList::SetCaseSensitive> CaseSensitive{this};

    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

protected:
    int CompareStrings(const AnsiString& a, const AnsiString& b) const override;
    void Changing() override;
    void Changed() override;

private:
    bool sorted_ = false;
    bool caseSensitive_ = false;
    TDuplicates duplicates_ = dupIgnore;
};
