// TExitProcessList: the programs to close before an install
// ("atInsallExitProcessList.tmp") or an uninstall
// ("atUninstExitProcessList.tmp"), 264-byte records: a window caption,
// whether it must match whole, and the message that asks the window's
// program to close.
#pragma once
#include <functional>

#include "TaskRecordList.h"
#include "WinDefs.h"

struct TExitProcess {
    static constexpr int Size = 264;
    char Caption[256];
    std::uint8_t Match;    // non-zero: the whole caption equal; zero: contained
    std::int16_t Message;  // index into the message table
    TExitProcess* Next;
    void Read(const char* p);
};

class TExitProcessList : public TTaskRecordList<TExitProcess> {
public:
    // How long CloseAll gives the programs to end (ms).
    static constexpr int CloseWait = 3000;

    // SetupFolder: where a list file named without a folder is looked for.
    explicit TExitProcessList(const AnsiString& SetupFolder);
    AnsiString ClassName() const override { return "TExitProcessList"; }

    // A path without a folder ("atInsallExitProcessList.tmp") is taken in
    // Setup's folder. False when the file does not exist (the list then
    // unchanged) or cannot be read; otherwise the list holds the file's
    // whole records only.
    bool LoadFromFile(const AnsiString& Path);
    // Posts the record's message (parameters 0) to every top-level window
    // that the record's caption names, except the windows of Setup's own
    // forms. A message index outside the table, or an empty caption, posts
    // nothing.
    void CloseWindows(const TExitProcess* Item);
    // CloseWindows of every record in order; then, when the list is not
    // empty, waits CloseWait ms for the programs to end.
    void CloseAll();

    // The message table: index 0 WM_CLOSE, 1 WM_QUIT; 0 for another index.
    UINT MessageOf(int Index) const;
    // The wait of CloseAll (tests replace it so that they do not sleep).
    std::function<void(int ms)> Sleep;

private:
    AnsiString setupFolder_;
};
