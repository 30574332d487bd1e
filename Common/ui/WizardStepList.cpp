/*
 * Keeps a wizard's steps as a singly linked list of zero-filled records that always ends in a
 * spare sentinel record, filled by hand or from a file of fixed-size records. A new step is made
 * by turning the sentinel into that step and appending a fresh sentinel, so Head needs no special
 * case. Every text goes through SetStepText, which cuts at a whole Shift_JIS character and fills
 * the rest of the field with NUL bytes.
 */
#include "WizardStepList.h"

#include <cstring>
#include <string>

#include "FileHandle.h"

namespace {

// Lead bytes of a double-byte Shift_JIS character.
bool isLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

WizardStep* newRecord() {
    WizardStep* step = new WizardStep;
    std::memset(step, 0, sizeof(WizardStep));
    return step;
}

}  // namespace

void SetStepText(char* field, int size, const char* text) {
    int n = 0;
    if (text) {
        // Whole characters only, and room for the NUL.
        while (text[n] != '\0') {
            // A lead byte followed by the NUL counts as one byte. Example: size 32 leaves room for
            // 31 bytes; after 30 ASCII bytes a two-byte character would need 32, so the copy stops
            // at 30 and bytes 30 and 31 are zeroed.
            int width = isLeadByte(static_cast<unsigned char>(text[n])) && text[n + 1] != '\0' ? 2 : 1;
            if (n + width > size - 1) break;
            n += width;
        }
        std::memcpy(field, text, n);
    }
    std::memset(field + n, 0, size - n);
}

TWizardStepList::TWizardStepList() {
    // An empty list is its sentinel alone: Head and Tail are the same record.
    Head = Tail = newRecord();
}

TWizardStepList::~TWizardStepList() {
    Clear();
    delete Tail;
}

WizardStep* TWizardStepList::appendSentinel() {
    WizardStep* step = Tail;
    // When the list was empty, Head is this same record, so the first step becomes Head with no
    // extra work.
    Tail = newRecord();
    step->Next = Tail;
    return step;
}

WizardStep* TWizardStepList::AddStep(const char* Id, const char* Title, const char* Guide, const char* BackCaption,
                                     const char* NextCaption) {
    WizardStep* step = appendSentinel();
    SetStepText(step->Id, sizeof step->Id, Id);
    SetStepText(step->Title, sizeof step->Title, Title);
    SetStepText(step->Guide, sizeof step->Guide, Guide);
    SetStepText(step->BackCaption, sizeof step->BackCaption, BackCaption);
    SetStepText(step->NextCaption, sizeof step->NextCaption, NextCaption);
    step->Visited = 0;
    step->Back = nullptr;
    return step;
}

int TWizardStepList::GetCount() const {
    int count = 0;
    for (WizardStep* step = Head; step != Tail; step = step->Next) ++count;
    return count;
}

void TWizardStepList::Clear() {
    WizardStep* step = Head;
    while (step != Tail) {
        WizardStep* next = step->Next;
        delete step;
        step = next;
    }
    Head = Tail;
    std::memset(Tail, 0, sizeof(WizardStep));
}

WizardStep* TWizardStepList::FindStep(const char* Id) const {
    if (!Id) return nullptr;
    for (WizardStep* step = Head; step != Tail; step = step->Next)
        if (std::strcmp(step->Id, Id) == 0) return step;
    return nullptr;
}

bool TWizardStepList::LoadFromFile(const AnsiString& Path) {
    // The list is cleared before the file is opened, so a file that cannot be read leaves it
    // empty. Example: 800 bytes give records at 0 and 364, and the 72 bytes left over are ignored.
    Clear();
    winfs::File file;
    std::string data;
    if (!file.Open(Path.std(), winfs::File::ReadOnly) || !file.ReadToEnd(data)) return false;
    for (size_t at = 0; at + RecordSize <= data.size(); at += RecordSize) {
        const char* record = data.data() + at;
        WizardStep* step = appendSentinel();
        // The texts as stored, each cut at its last byte should the file
        // hold one without its NUL.
        SetStepText(step->Id, sizeof step->Id, std::string(record + IdOffset, 32).c_str());
        SetStepText(step->Title, sizeof step->Title, std::string(record + TitleOffset, 128).c_str());
        SetStepText(step->Guide, sizeof step->Guide, std::string(record + GuideOffset, 128).c_str());
        SetStepText(step->BackCaption, sizeof step->BackCaption, std::string(record + BackCaptionOffset, 32).c_str());
        SetStepText(step->NextCaption, sizeof step->NextCaption, std::string(record + NextCaptionOffset, 32).c_str());
        // Visited keeps the stored byte, so the form treats such a step as already shown.
        step->Visited = static_cast<unsigned char>(record[VisitedOffset]);
        // The stored back link is a pointer of the program that wrote the
        // file: meaningless here. A loaded step starts without one.
        step->Back = nullptr;
    }
    return true;
}
