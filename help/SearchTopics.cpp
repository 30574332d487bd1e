/*
 * Implements the search job and its text helpers. The constructor loads the project and starts the
 * thread unless told to stay suspended; Execute hands SearchProcedure to the main thread through
 * Synchronize, so the scan and every callback run there. For each topic the lines are joined, cut
 * to the body, stripped of tags and of CR LF pairs, and searched with FindWord. FindWord's byte
 * search, FindFrom, steps character by character, so a hit never starts inside a double-byte
 * character.
 */
#include "SearchTopics.h"

#include <vector>

#include "SysUtils.h"
#include "UnitLNP.h"
#include "WinDefs.h"

// The base thread is always created suspended, so the fields and the project are set before Resume
// can let it run.
TSearchTopics::TSearchTopics(bool CreateSuspended, TSearchDoneEvent AOnDone, TSearchStatusEvent AOnStatus,
                             TSearchHitEvent AOnHit, bool AIgnoreCase, const AnsiString& AWord,
                             const AnsiString& ProjectFile)
    : TThread(true),
      Project(nullptr),
      Word(AWord),
      IgnoreCase(AIgnoreCase),
      OnHit(std::move(AOnHit)),
      OnStatus(std::move(AOnStatus)),
      OnDone(std::move(AOnDone)) {
    // Read before the thread may start: a project that cannot be read
    // leaves with its error and no job.
    Project = new TLNP(ProjectFile);
    FreeOnTerminate = true;
    if (!CreateSuspended) Resume();
}

TSearchTopics::~TSearchTopics() {
    Terminate();
    // Waits only for a thread that is running; a suspended or finished one has nothing to wait
    // for.
    if (!GetSuspended() && !GetFinished()) WaitFor();
    delete Project;
}

void TSearchTopics::Execute() {
    Synchronize([this] { SearchProcedure(); });
}

void TSearchTopics::SearchProcedure() {
    // Checked once, before the scan; a job terminated later still runs to its end.
    if (GetTerminated()) return;
    TStringList ids;
    Project->GetTopicIDs(&ids);
    int count = 0;
    for (int i = 0; i < ids.Count; ++i) {
        const AnsiString id = ids.Strings[i];
        if (OnStatus) OnStatus(AnsiString("トピックを検索しています:") + id);
        TStringList data;
        Project->GetTopicData(id, &data);
        // Lines are joined with CR LF, and those pairs are removed after the tags are stripped, so
        // the lines end up run together; a word broken across two lines is still found.
        std::string joined;
        for (int j = 0; j < data.Count; ++j) {
            if (j > 0) joined += "\r\n";
            joined += AnsiString(data.Strings[j]).std();
        }
        const std::string bare = RemoveTags(AnsiString(joined)).std();
        std::string text;
        text.reserve(bare.size());
        for (size_t k = 0; k < bare.size(); ++k) {
            if (bare[k] == '\r' && k + 1 < bare.size() && bare[k + 1] == '\n') {
                ++k;
                continue;
            }
            text += bare[k];
        }
        AnsiString snippet;
        if (FindWord(AnsiString(text), Word, IgnoreCase, snippet)) {
            if (OnHit) OnHit(id, snippet);
            ++count;
        }
    }
    if (OnStatus) OnStatus(AnsiString("検索が終了しました:") + IntToStr(count) + "件見つかりました。");
    if (OnDone) OnDone();
}

AnsiString TSearchTopics::GetBody(const AnsiString& Text) {
    const std::string lower = AnsiLowerCase(Text).std();
    const size_t start = lower.find("<body");
    const size_t end = lower.find("</body>");
    // An empty result means the topic's text is empty and it can never match.
    if (start == std::string::npos || end == std::string::npos || end < start) return "";
    // The "<" of "</body>" closes the last stretch of text.
    return AnsiString(Text.std().substr(start, end - start + 1));
}

AnsiString TSearchTopics::RemoveTags(const AnsiString& Text) {
    const std::string body = GetBody(Text).std();
    std::string out;
    size_t pos = 0;
    for (;;) {
        // Example: "<body><p>Hi</p><" yields the stretches "", "Hi" and "", so "Hi". Text before
        // the first ">" (the body tag itself) and after the last "<" is never taken.
        const size_t close = body.find('>', pos);
        if (close == std::string::npos) break;
        const size_t open = body.find('<', close + 1);
        if (open == std::string::npos) break;
        out.append(body, close + 1, open - close - 1);
        pos = open + 1;
    }
    return AnsiString(out);
}

namespace {

// Where each character of the text starts (a double-byte character is
// its lead byte and the byte after it).
std::vector<bool> characterStarts(const std::string& text) {
    // One entry longer than the text, with the end marked as a start, so a snippet may end exactly
    // at the end of the text.
    std::vector<bool> starts(text.size() + 1, false);
    size_t i = 0;
    while (i < text.size()) {
        starts[i] = true;
        // A lead byte that is the last byte counts as a character of one byte.
        i += (IsDBCSLeadByte(static_cast<BYTE>(text[i])) && i + 1 < text.size()) ? 2 : 1;
    }
    starts[text.size()] = true;
    return starts;
}

}  // namespace

int TSearchTopics::FindFrom(const AnsiString& Text, const AnsiString& Pattern, int Start) {
    const std::string& text = Text.std();
    const std::string& pattern = Pattern.std();
    if (pattern.empty() || pattern.size() > text.size()) return 0;
    size_t i = 0;
    // Start is 1-based; 1 or less means the beginning.
    const size_t from = Start > 1 ? static_cast<size_t>(Start - 1) : 0;
    while (i + pattern.size() <= text.size()) {
        // Positions before from are still walked, only not compared, so the character boundaries
        // stay right.
        if (i >= from && text.compare(i, pattern.size(), pattern) == 0) return static_cast<int>(i) + 1;
        i += (IsDBCSLeadByte(static_cast<BYTE>(text[i])) && i + 1 < text.size()) ? 2 : 1;
    }
    return 0;
}

bool TSearchTopics::FindWord(const AnsiString& Text, const AnsiString& Word, bool IgnoreCase,
                             AnsiString& Snippet) {
    Snippet = "";
    const AnsiString text = IgnoreCase ? AnsiLowerCase(Text) : Text;
    const AnsiString word = IgnoreCase ? AnsiLowerCase(Word) : Word;
    const int hit = FindFrom(text, word, 1);
    if (hit == 0) return false;
    const std::string& s = text.std();
    const std::vector<bool> starts = characterStarts(s);
    const size_t at = static_cast<size_t>(hit - 1);
    // Example: a hit at 1-based 5 in a 30-byte text with a 3-byte word gives from 0 and to min(30,
    // 4 + 3 + 10) = 17.
    size_t from = at >= 10 ? at - 10 : 0;
    size_t to = std::min(s.size(), at + word.std().size() + 10);
    // Whole characters only: a character cut at either edge is left out.
    if (!starts[from]) ++from;
    if (!starts[to]) --to;
    Snippet = AnsiString(s.substr(from, to - from));
    return true;
}
