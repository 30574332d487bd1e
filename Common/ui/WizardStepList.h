// TWizardStepList: the steps of a wizard, in the order they are walked,
// as a singly linked list of fixed-size step records that ends with an
// all-zero sentinel record (not a step). The list owns its records.
//
// A step record is also the record of a step-list file: a plain sequence
// of 364-byte records (no header, no count), read by LoadFromFile.
#pragma once
#include <cstdint>

#include "Classes.h"

struct WizardStep {
    // NUL-terminated texts; longer texts are cut to fit (at a whole
    // character).
    char Id[32];            // Name of the tab sheet of the step ("ID_FILENAME")
    char Title[128];        // text of the title line
    char Guide[128];        // text of the guide line
    char BackCaption[32];   // caption of the Back button; empty hides it
    char NextCaption[32];   // caption of the Next button; empty hides it
    unsigned char Visited;  // 0 until the step was shown once
    WizardStep* Next;       // the following record of the list
    WizardStep* Back;       // the step this one was last entered from with Next
};

// Copies text into a step's text field of size bytes, cut so that it ends
// on a whole character and keeps its NUL.
void SetStepText(char* field, int size, const char* text);

class TWizardStepList : public TObject {
public:
    // Bytes of one record of a step-list file, and the offsets of its
    // fields.
    static constexpr int RecordSize = 364;
    static constexpr int IdOffset = 0;
    static constexpr int TitleOffset = 32;
    static constexpr int GuideOffset = 160;
    static constexpr int BackCaptionOffset = 288;
    static constexpr int NextCaptionOffset = 320;
    static constexpr int VisitedOffset = 352;

    TWizardStepList();
    ~TWizardStepList() override;
    AnsiString ClassName() const override { return "TWizardStepList"; }

    // The sentinel becomes the new step with the five texts; a fresh
    // sentinel follows it.
    WizardStep* AddStep(const char* Id, const char* Title, const char* Guide, const char* BackCaption,
                        const char* NextCaption);
    // The first record (the sentinel when the list is empty).
    WizardStep* GetFirst() const { return Head; }
    // True for the sentinel (the end of the list).
    bool IsEnd(const WizardStep* Step) const { return Step == Tail; }
    int GetCount() const;
    // Frees every step; the sentinel stays as the only record.
    void Clear();
    // The first step whose Id equals id (exact), or NULL.
    WizardStep* FindStep(const char* Id) const;
    // Clear, then one step per whole record of the file; a trailing short
    // record is ignored. False (and an empty list) when the file cannot be
    // opened.
    bool LoadFromFile(const AnsiString& Path);

    WizardStep* Head;
    WizardStep* Tail;

private:
    WizardStep* appendSentinel();
};
