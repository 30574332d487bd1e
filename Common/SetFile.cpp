/*
 * Keeps settings as named sections in a singly linked list ended by an empty sentinel node, each
 * section owning a TNameValueList of its pairs. LoadFromFile reads "[name]" blocks into it and
 * SaveToFile writes them back in list order.
 */
#include "SetFile.h"

TSetFile::TSetFile() {
    // An empty file is just the sentinel, so first_ equals end_ and every walk stops at once.
    end_ = new TSetSection{AnsiString(), nullptr, nullptr};
    first_ = end_;
}

TSetFile::~TSetFile() {
    while (first_ != end_) {
        TSetSection* next = first_->Next;
        delete first_->List;
        delete first_;
        first_ = next;
    }
    delete end_;
}

bool TSetFile::IsHeader(const AnsiString& line, AnsiString& name) { return TNameValue::IsSectionHeader(line, &name); }

void TSetFile::LoadFromFile(const AnsiString& path) {
    TStringList lines;
    lines.LoadFromFile(path);
    TStringList body;
    int p = 0;
    const int count = lines.Count;
    for (;;) {
        AnsiString name;
        while (p < count && !IsHeader(lines.Strings[p], name)) ++p;
        // Lines before the first header, and a file with no header, add nothing.
        if (p >= count) break;
        body.Clear();
        AnsiString dummy;
        for (++p; p < count; ++p) {
            AnsiString line = lines.Strings[p];
            if (IsHeader(line, dummy)) break;
            // Empty lines are dropped; any other line goes to the section as a pair line.
            if (!line.IsEmpty()) body.Add(line);
        }
        // AddSection refuses a name already held, including one held before this load, so those
        // pairs are kept and the new ones appended.
        if (TSetSection* section = AddSection(name)) {
            section->List->SetLines(&body);
        } else {
            // The same section twice: its pairs go on after those already held.
            GetSection(name)->List->AddLines(&body);
        }
    }
}

void TSetFile::SaveToFile(const AnsiString& path) {
    TStringList lines, pairs;
    for (TSetSection* s = first_; s != end_; s = s->Next) {
        lines.Add("[" + s->Name + "]");
        s->List->GetLines(&pairs);
        lines.AddStrings(&pairs);
    }
    lines.SaveToFile(path);
}

TSetSection* TSetFile::AddSection(const AnsiString& name) {
    if (GetSection(name)) return nullptr;
    // The sentinel becomes the new section and a new sentinel goes behind it.
    TSetSection* added = end_;
    added->Name = name;
    added->List = new TNameValueList;
    // The old last section's Next already points at this node, so only a new sentinel must be
    // linked behind it.
    added->Next = new TSetSection{AnsiString(), nullptr, nullptr};
    end_ = added->Next;
    return added;
}

TSetSection* TSetFile::GetSection(const AnsiString& name) {
    for (TSetSection* s = first_; s != end_; s = s->Next)
        if (s->Name == name) return s;
    return nullptr;
}

bool TSetFile::ExistsSection(const AnsiString& name) { return GetSection(name) != nullptr; }

int TSetFile::GetSectionCount() {
    int n = 0;
    for (TSetSection* s = first_; s != end_; s = s->Next) ++n;
    return n;
}

bool TSetFile::DeleteSection(const AnsiString& name) {
    // link is first_ or the previous Next, so unlinking the head needs no special case.
    TSetSection** link = &first_;
    for (TSetSection* s = first_; s != end_; link = &s->Next, s = s->Next) {
        if (s->Name == name) {
            *link = s->Next;
            delete s->List;
            delete s;
            return true;
        }
    }
    return false;
}

void TSetFile::GetSectionNames(TStrings* names) {
    names->BeginUpdate();
    names->Clear();
    for (TSetSection* s = first_; s != end_; s = s->Next) names->Add(s->Name);
    names->EndUpdate();
}
