// Shared helpers of the tests: the scripted dialog host that every test
// gets fresh, private temporary folders, environment variables set for
// one test, and files read and written without the file-system layer.
#pragma once
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "AnsiString.h"
#include "Classes.h"
#include "DialogHost.h"

// The dialog host of the running test (reset before every test).
ScriptedDialogHost& Dialogs();

// Sets the variables (unset for a null value) and restores them on
// destruction.
class ScopedEnv {
public:
    ScopedEnv() = default;
    ~ScopedEnv() { Restore(); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    void Set(const std::string& name, const char* value) {
        const char* old = std::getenv(name.c_str());
        saved_.push_back({name, old ? old : "", old != nullptr});
        if (value) ::setenv(name.c_str(), value, 1);
        else ::unsetenv(name.c_str());
    }
    void Set(const std::string& name, const std::string& value) { Set(name, value.c_str()); }
    // Keeps the variable's value to restore it, changing nothing now (for
    // a variable that code under test sets).
    void Keep(const std::string& name) {
        const char* old = std::getenv(name.c_str());
        saved_.push_back({name, old ? old : "", old != nullptr});
    }
    // Restores every variable now (before destruction, when something must
    // follow the restoring).
    void Restore() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->had) ::setenv(it->name.c_str(), it->value.c_str(), 1);
            else ::unsetenv(it->name.c_str());
        }
        saved_.clear();
    }

private:
    struct Saved {
        std::string name, value;
        bool had;
    };
    std::vector<Saved> saved_;
};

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

// The build's folder of a library target under platform/ (the test
// programs run from <build>/tests).
std::string LibraryFolder(const char* target);

// Bytes from a hex text such as "82 A0 61".
std::string Bytes(const char* hex);
// The hex text of bytes, as Bytes reads it ("82 A0 61"): readable
// comparisons and failure messages.
std::string Hex(const std::string& bytes);

// The lines of a string list, for comparing with an expected vector.
std::vector<std::string> LinesOf(TStrings* list);

// A string list holding just these lines.
void Fill(TStrings* list, std::initializer_list<const char*> lines);

// Files through the file-system layer (Shift_JIS paths): the whole
// content, and a file created or truncated with the bytes. Either fails
// the test when the file cannot be read or written.
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& data);

// Files by their on-disk (UTF-8) name, bypassing the file-system layer:
// the whole content ("" when the file cannot be read), and a file created
// or truncated with the bytes.
std::string ReadNative(const std::string& native);
// How many of the text's LF-ended lines are exactly line.
int CountLines(const std::string& text, const std::string& line);
void WriteNative(const std::string& native, const std::string& data);
