/*
 * Reads close-request records and posts each record's window message to the top-level windows its
 * caption names, skipping Setup's own forms. LoadFromFile resolves a name without a folder against
 * the setup folder before reading. CloseAll sends every record through CloseWindows, then waits
 * through the replaceable Sleep so that the programs have time to end.
 */
#include "ExitProcessList.h"

#include <chrono>
#include <thread>

#include "Controls.h"
#include "FormsUI.h"
#include "QtTopWindows.h"
#include "SysUtils.h"
#include "WindowEx.h"

namespace {

// Indexed by a record's Message field; MessageOf gives 0 for any other index, and CloseWindows
// then posts nothing.
const UINT messageTable[] = {WM_CLOSE, WM_QUIT};

// The window is one of Setup's own forms.
bool isOwnForm(HWND window) {
    if (!Screen) return false;
    for (int i = 0; i < Screen->FormCount; ++i) {
        TForm* form = Screen->Forms[i];
        if (form && form->Handle == window) return true;
    }
    return false;
}

}  // namespace

void TExitProcess::Read(const char* p) {
    taskrecord::ReadText(Caption, sizeof Caption, p);
    Match = static_cast<std::uint8_t>(p[256]);
    Message = taskrecord::ReadInt16(p + 258);
}

TExitProcessList::TExitProcessList(const AnsiString& SetupFolder) : setupFolder_(SetupFolder) {
    Sleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
}

bool TExitProcessList::LoadFromFile(const AnsiString& Path) {
    AnsiString path = Path;
    // Any path not starting with '/' counts as having no folder: "list.tmp" becomes the setup
    // folder followed by "list.tmp". path[1] is the first character, since the index is 1-based.
    if (!path.IsEmpty() && path[1] != '/') path = IncludeTrailingPathDelimiter(setupFolder_) + path;
    if (!FileExists(path)) return false;
    // The existence check comes before Clear, so a missing file leaves the earlier records in
    // place.
    Clear();
    return ReadRecords(path);
}

UINT TExitProcessList::MessageOf(int Index) const {
    if (Index < 0 || Index >= static_cast<int>(sizeof messageTable / sizeof messageTable[0])) return 0;
    return messageTable[Index];
}

void TExitProcessList::CloseWindows(const TExitProcess* Item) {
    // An empty caption is contained in every caption: it names no program.
    if (!Item || Item->Caption[0] == '\0') return;
    UINT message = MessageOf(Item->Message);
    if (message == 0) return;
    TWindowEx windows;
    windows.ForEachWindow(Item->Caption, Item->Match != 0, [message](HWND window) {
        if (isOwnForm(window)) return;
        CurrentWindowSystem().PostMessage(window, message, 0, 0);
    });
}

void TExitProcessList::CloseAll() {
    for (TExitProcess* r = Head; r != Tail; r = r->Next) CloseWindows(r);
    // The wait runs once for the whole list rather than once per record, and is skipped when the
    // list is empty.
    if (Head != Tail && Sleep) Sleep(CloseWait);
}
