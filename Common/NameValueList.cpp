/*
 * Keeps name=value pairs in a singly linked list that always ends in an empty sentinel node.
 * Append writes into that sentinel and hangs a fresh one behind it, so first_ never needs
 * updating. Find serves both reads and writes, and the TStrings methods turn the whole list into
 * pair lines and back.
 */
#include "NameValueList.h"

#include "Forms.h"

TNameValueList::TNameValueList() {
    // With the sentinel present from the start, first_ == end_ means empty and every walk stops at
    // end_ without a null check.
    end_ = new TNameValueNode{AnsiString(), AnsiString(), nullptr};
    first_ = end_;
}

TNameValueList::~TNameValueList() {
    Clear();
    delete end_;
}

TNameValueNode* TNameValueList::Find(const AnsiString& name) const {
    for (TNameValueNode* node = first_; node != end_; node = node->Next)
        if (node->Name == name) return node;
    return nullptr;
}

void TNameValueList::Append(const AnsiString& name, const AnsiString& value) {
    // The sentinel becomes the new pair and a new sentinel goes behind it.
    end_->Name = name;
    end_->Value = value;
    end_->Next = new TNameValueNode{AnsiString(), AnsiString(), nullptr};
    end_ = end_->Next;
}

void TNameValueList::Clear() {
    // Stops at the sentinel and leaves first_ equal to end_, the empty state that Append and the
    // destructor expect.
    while (first_ != end_) {
        TNameValueNode* next = first_->Next;
        delete first_;
        first_ = next;
    }
}

void TNameValueList::SetValue(const AnsiString& name, const AnsiString& value) {
    if (TNameValueNode* node = Find(name)) node->Value = value;
    else Append(name, value);
}

AnsiString TNameValueList::GetValue(const AnsiString& name) {
    if (name.IsEmpty()) {
        Application->MessageBox("TNameValueList::GetValue ノード名が指定されていません", "", MB_ICONINFORMATION);
        return AnsiString();
    }
    TNameValueNode* node = Find(name);
    // A missing name and a pair whose value is empty both give an empty string.
    return node ? node->Value : AnsiString();
}

void TNameValueList::GetLines(TStrings* lines) {
    lines->BeginUpdate();
    lines->Clear();
    for (TNameValueNode* node = first_; node != end_; node = node->Next) lines->Add(MakePair(node->Name, node->Value));
    lines->EndUpdate();
}

void TNameValueList::SetLines(TStrings* lines) {
    // SetLines empties the list first. AddLines alone keeps existing pairs, so a name already held
    // is still read from its older pair.
    Clear();
    AddLines(lines);
}

void TNameValueList::AddLines(TStrings* lines) {
    for (int i = 0; i < lines->Count; ++i) {
        AnsiString line = lines->Strings[i];
        if (!IsPairLine(line)) continue;
        AnsiString name, value;
        SplitPair(line, name, value);
        Append(name, value);
    }
}
