// Shared helpers of the tests: the scripted dialog host that every test
// gets fresh, and private temporary folders.
#pragma once
#include <string>
#include <vector>

#include "AnsiString.h"
#include "Classes.h"
#include "DialogHost.h"

// The dialog host of the running test (reset before every test).
ScriptedDialogHost& Dialogs();

// A private temporary folder, removed with everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    // The folder's path (Shift_JIS form of the name; ASCII in practice),
    // without a trailing "/".
    const std::string& path() const { return path_; }
    // path() + "/" + name.
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Bytes from a hex text such as "82 A0 61".
std::string Bytes(const char* hex);

// The lines of a string list, for comparing with an expected vector.
std::vector<std::string> LinesOf(TStrings* list);
