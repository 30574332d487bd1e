// Helpers of the mail program's tests: environment variables set for one
// test, and a copy of the built program folder in a temporary folder, so
// that a test's run never writes into the build's own program folder.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "FileSystem.h"
#include "TestSupport.h"

// Sets the variables (unset for a null value) and restores them on
// destruction.
class ScopedEnv {
public:
    ScopedEnv() = default;
    ~ScopedEnv() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->had) ::setenv(it->name.c_str(), it->value.c_str(), 1);
            else ::unsetenv(it->name.c_str());
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    void Set(const std::string& name, const char* value) {
        const char* old = std::getenv(name.c_str());
        saved_.push_back({name, old ? old : "", old != nullptr});
        if (value) ::setenv(name.c_str(), value, 1);
        else ::unsetenv(name.c_str());
    }
    void Set(const std::string& name, const std::string& value) { Set(name, value.c_str()); }

private:
    struct Saved {
        std::string name, value;
        bool had;
    };
    std::vector<Saved> saved_;
};

// The program folder of the build copied into dir/prog: the program, the
// two libraries, Data/, System/, Help/ (each only when asked for). Returns
// the folder's on-disk path.
inline std::string CopyProgramFolder(const TempDir& dir, bool withProgram, bool withTallyrec = true) {
    namespace fs = std::filesystem;
    const fs::path from(CORVANE_PROGRAM_DIR);
    const fs::path to(winfs::NativePath(dir.path()) + "/prog");
    fs::create_directories(to);
    std::vector<std::string> files = {"Gaugeon.dll"};
    if (withTallyrec) files.push_back("Tallyrec.dll");
    if (withProgram) files.push_back("Corvane");
    for (const std::string& name : files) fs::copy_file(from / name, to / name);
    for (const char* folder : {"Data", "System", "Help"})
        if (fs::exists(from / folder)) fs::copy(from / folder, to / folder, fs::copy_options::recursive);
    return to.string();
}

// Every regular file below a folder, by its path relative to it, with its
// bytes.
inline std::vector<std::pair<std::string, std::string>> FolderContents(const std::string& nativeDir) {
    namespace fs = std::filesystem;
    std::vector<std::pair<std::string, std::string>> out;
    if (!fs::exists(nativeDir)) return out;
    for (const auto& entry : fs::recursive_directory_iterator(nativeDir))
        if (entry.is_regular_file())
            out.push_back({fs::relative(entry.path(), nativeDir).string(), ReadNative(entry.path().string())});
    std::sort(out.begin(), out.end());
    return out;
}
