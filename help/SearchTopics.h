// TSearchTopics: the full-text search job of the help viewer. It finds a
// word in the text of every contents topic of a help project and reports
// each topic that holds it, with a short piece of text around the first
// hit. It is a thread object whose work is handed to the main thread, so
// the whole scan runs there; it frees itself when it ends.
#pragma once
#include <functional>

#include "Thread.h"

class TLNP;

typedef std::function<void(const AnsiString& TopicID, const AnsiString& Snippet)> TSearchHitEvent;
typedef std::function<void(const AnsiString& Text)> TSearchStatusEvent;
typedef std::function<void()> TSearchDoneEvent;

class TSearchTopics : public TThread {
public:
    // Reads the project file for the job (EFOpenError when it cannot be
    // read) and frees itself when it ends.
    TSearchTopics(bool CreateSuspended, TSearchDoneEvent AOnDone, TSearchStatusEvent AOnStatus,
                  TSearchHitEvent AOnHit, bool AIgnoreCase, const AnsiString& AWord, const AnsiString& ProjectFile);
    ~TSearchTopics() override;
    AnsiString ClassName() const override { return "TSearchTopics"; }

    // The scan: every contents topic in contents order, a status line for
    // each, a hit for each topic that holds the word, then the closing
    // status line with the count and OnDone. A job told to terminate
    // before it ran does nothing and reports nothing.
    void SearchProcedure();

    // The text of the topic from "<body" to "</body>" (both found without
    // regard to letter case), from the "<" of the one to the "<" of the
    // other; "" when either is missing or they are out of order.
    static AnsiString GetBody(const AnsiString& Text);
    // The body's text outside tags: every stretch from a ">" to the next
    // "<", joined without separators.
    static AnsiString RemoveTags(const AnsiString& Text);
    // The first position (1-based) from Start on where Pattern stands,
    // byte for byte, at the start of a character (never on the second
    // byte of a double-byte character); 0 when there is none, also for an
    // empty pattern.
    static int FindFrom(const AnsiString& Text, const AnsiString& Pattern, int Start);
    // Whether the word is in the text; Snippet gets the text from 10 bytes
    // before the hit to 10 bytes after the word, within the text and in
    // whole characters. With IgnoreCase both are lower-cased first (the
    // snippet is then lower-case too).
    static bool FindWord(const AnsiString& Text, const AnsiString& Word, bool IgnoreCase, AnsiString& Snippet);

    TLNP* Project;
    AnsiString Word;
    bool IgnoreCase;
    TSearchHitEvent OnHit;
    TSearchStatusEvent OnStatus;
    TSearchDoneEvent OnDone;

protected:
    void Execute() override;
};
