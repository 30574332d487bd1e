// TCheckListBox: a list box whose every item carries a check box (the
// class library's CheckLst unit). The user checks an item by clicking its
// box or with Space on the focused item; OnClickCheck then fires.
// Checked[i] reads and writes one item's check, and setting it fires
// nothing. Items start unchecked, and an item keeps its check when the
// list is reordered (Exchange, Move, Sorted).
//
//     TCheckListBox* fields = new TCheckListBox(form);
//     fields->Items->Add("姓");
//     fields->Checked[0] = true;
#pragma once
#include "StdCtrls.h"

class QListWidget;

class TCheckListBox : public TListBox {
public:
    explicit TCheckListBox(TComponent* AOwner);
    AnsiString ClassName() const override { return "TCheckListBox"; }

    bool GetChecked(int index) const;
    void SetChecked(int index, bool value);

    class CheckedRef {
    public:
        CheckedRef(TCheckListBox* box, int index) : box_(box), index_(index) {}
        operator bool() const { return box_->GetChecked(index_); }
        CheckedRef& operator=(bool v) {
            box_->SetChecked(index_, v);
            return *this;
        }

    private:
        TCheckListBox* box_;
        int index_;
    };
    class CheckedProperty {
    public:
        explicit CheckedProperty(TCheckListBox* box) : box_(box) {}
        CheckedProperty(const CheckedProperty&) = delete;
        CheckedRef operator[](int index) const { return CheckedRef(box_, index); }

    private:
        TCheckListBox* box_;
    } Checked{this};

    TNotifyEvent OnClickCheck;

private:
    QListWidget* view() const;
    int setting_ = 0;  // checks being set in code, not by the user
};
