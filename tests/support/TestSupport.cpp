/*
 * Implements the shared test helpers. Dialogs returns the scripted dialog host that the test main
 * installs before each test and clears after it. TempDir makes and removes a private folder. The
 * remaining functions convert between bytes and hex text, turn string lists into vectors, count
 * lines, and read or write whole files, either natively with standard streams or through winfs.
 */
#include "TestSupport.h"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <gtest/gtest.h>
#include <unistd.h>

#include "FileSystem.h"

namespace {
// Null between tests, so Dialogs throws when called outside one.
ScriptedDialogHost* currentDialogs = nullptr;
}

void SetTestDialogs(ScriptedDialogHost* host) { currentDialogs = host; }

ScriptedDialogHost& Dialogs() {
    if (!currentDialogs) throw std::logic_error("no scripted dialog host installed");
    return *currentDialogs;
}

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    // TMPDIR is used only when set and non-empty; mkdtemp replaces the trailing XXXXXX in this
    // buffer in place.
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/corvane-test-XXXXXX";
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

std::string LibraryFolder(const char* target) {
    char buf[PATH_MAX];
    // readlink writes no terminating NUL, so the length n bounds the string; the executable
    // "/b/tests/t" with target "lib" gives "/b/tests/../platform/lib".
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string exe(buf, n > 0 ? static_cast<size_t>(n) : 0);
    return exe.substr(0, exe.rfind('/')) + "/../platform/" + target;
}

// Characters that are not hex digits are skipped and digits pair up in order, so "82 A0" and
// "82a0" both give the bytes 0x82 0xA0; a final unpaired digit is dropped.
std::string Bytes(const char* hex) {
    std::string r;
    int nibble = -1;
    for (const char* p = hex; *p; ++p) {
        int v;
        char c = *p;
        if (c >= '0' && c <= '9') v = c - '0';
        else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        else continue;
        if (nibble < 0) {
            nibble = v;
        } else {
            r += static_cast<char>(nibble * 16 + v);
            nibble = -1;
        }
    }
    return r;
}

// Each byte becomes two uppercase digits, and bytes are separated by single spaces.
std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string r;
    for (unsigned char c : bytes) {
        if (!r.empty()) r += ' ';
        r += digits[c >> 4];
        r += digits[c & 15];
    }
    return r;
}

std::vector<std::string> LinesOf(TStrings* list) {
    std::vector<std::string> r;
    // Each item goes through AnsiString to reach std::string.
    for (int i = 0; i < list->Count; ++i) r.push_back(AnsiString(list->Strings[i]).std());
    return r;
}

std::string ReadNative(const std::string& native) {
    std::ifstream in(native, std::ios::binary);
    // A file that cannot be opened leaves the stream failed, and the result is "".
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteNative(const std::string& native, const std::string& data) {
    std::ofstream out(native, std::ios::binary);
    out << data;
}

void Fill(TStrings* list, std::initializer_list<const char*> lines) {
    list->Clear();
    for (const char* s : lines) list->Add(s);
}

std::string ReadFile(const std::string& path) {
    std::string data;
    if (!winfs::ReadWholeFile(path, data)) ADD_FAILURE() << "cannot read " << path;
    return data;
}

// Only LF-ended lines count: "a\nb\na" counted for "a" gives 1, since the last "a" has no LF.
int CountLines(const std::string& text, const std::string& line) {
    int n = 0;
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        n += text.compare(start, end - start, line) == 0;
        start = end + 1;
    }
    return n;
}

void WriteFile(const std::string& path, const std::string& data) {
    // ASSERT_TRUE returns from this helper only, so the calling test goes on after the failure is
    // recorded.
    ASSERT_TRUE(winfs::WriteWholeFile(path, data)) << path;
}
