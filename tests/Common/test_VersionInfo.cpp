/*
 * These tests check two readers of system information. TVersionInfo scans a program file for a
 * block that starts with winver::BlockMarker and returns a named value from the NUL-separated
 * name/value list after it. TOSVersion turns the platform, version numbers and service text of an
 * OSVERSIONINFOA record into a numeric OS code, which indexes a table of names. The test program
 * embeds its own block with CORVANE_VERSION_BLOCK, so the reader can be tried on the running
 * executable, found through /proc/self/exe. The OS tests install a fake version source with
 * SetVersionSource, and the fixture resets it after each test.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <initializer_list>
#include <string>

#include "OSVersion.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "VersionBlock.h"
#include "VersionInfo.h"
#include "FileSystem.h"

// This test program carries a version block like every program of the suite.
CORVANE_VERSION_BLOCK(
    CORVANE_VERSION_VALUE("ProductName", "Corvane テスト")
    CORVANE_VERSION_VALUE("FileVersion", "1.2.3.4")
    CORVANE_VERSION_VALUE("Comments", "")
    CORVANE_VERSION_VALUE("CompanyName", "Corvane")
    CORVANE_VERSION_VALUE("LegalCopyright", "Copyright (C) Corvane"));

namespace {

// readlink does not add a NUL, so the returned length builds the string, and one byte of the
// buffer is kept spare. An unreadable link gives an empty path, which the test turns into a
// failure.
std::string SelfPath() {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "";
    return winfs::SystemPath(std::string(buf, static_cast<size_t>(n)));
}

// name NUL value NUL for every pair.
std::string Values(std::initializer_list<const char*> items) {
    std::string r;
    for (const char* item : items) r += std::string(item) + '\0';
    return r;
}

// The extra NUL after the last pair ends the list; with no pairs this is just the marker and one
// NUL.
std::string Block(const std::string& values) { return winver::BlockMarker() + values + std::string(1, '\0'); }

}  // namespace

TEST(VersionInfo, ReadsTheValuesOfAProgramFile) {
    TVersionInfo info;
    std::string self = SelfPath();
    ASSERT_FALSE(self.empty());
    EXPECT_EQ(info.GetValue(self.c_str(), "ProductName"), "Corvane テスト");
    EXPECT_EQ(info.GetValue(self.c_str(), "FileVersion"), "1.2.3.4");
    EXPECT_EQ(info.GetValue(self.c_str(), "CompanyName"), "Corvane");
    EXPECT_EQ(info.GetValue(self.c_str(), "LegalCopyright"), "Copyright (C) Corvane");
    EXPECT_EQ(info.GetValue(self.c_str(), "Comments"), "");
    // A name absent from the block and a name whose value is empty both give empty text, and names
    // are matched with case.
    EXPECT_EQ(info.GetValue(self.c_str(), "InternalName"), "");
    EXPECT_EQ(info.GetValue(self.c_str(), "productname"), "");
}

TEST(VersionInfo, FilesWithoutABlockGiveEmptyText) {
    TempDir dir;
    TVersionInfo info;
    WriteFile(dir.file("plain.exe"), std::string(5000, 'x'));
    EXPECT_EQ(info.GetValue(dir.file("plain.exe").c_str(), "ProductName"), "");
    EXPECT_EQ(info.GetValue(dir.file("missing.exe").c_str(), "ProductName"), "");
    WriteFile(dir.file("empty.exe"), "");
    EXPECT_EQ(info.GetValue(dir.file("empty.exe").c_str(), "ProductName"), "");
    // A marker followed by no values, or cut off by the end of the file.
    WriteFile(dir.file("bare.exe"), winver::BlockMarker() + std::string(3, '\0'));
    EXPECT_EQ(info.GetValue(dir.file("bare.exe").c_str(), "ProductName"), "");
    WriteFile(dir.file("cut.exe"), winver::BlockMarker() + Values({"ProductName"}) + "Corv");
    EXPECT_EQ(info.GetValue(dir.file("cut.exe").c_str(), "ProductName"), "");
}

TEST(VersionInfo, TakesTheFirstWellFormedBlock) {
    TempDir dir;
    TVersionInfo info;
    // The first marker is followed by one NUL and then "middle", which is not a well-formed block.
    // The reader skips it and takes the next complete block, so "Second" is never read.
    std::string data = "head" + winver::BlockMarker() + std::string(1, '\0') + "middle" +
                       Block(Values({"ProductName", "First"})) +
                       Block(Values({"ProductName", "Second"}));
    WriteFile(dir.file("two.exe"), data);
    EXPECT_EQ(info.GetValue(dir.file("two.exe").c_str(), "ProductName"), "First");
}

TEST(VersionInfo, FindsABlockAcrossTheReadingChunks) {
    TempDir dir;
    TVersionInfo info;
    std::string values = Values({"ProductName", "Far", "FileVersion", "009"});
    const size_t chunk = 1u << 20;
    // The marker cut by the first megabyte's end, and the values cut by it.
    for (size_t lead : {chunk - 5, chunk - winver::BlockMarker().size() - 14, 3 * chunk + 7}) {
        SCOPED_TRACE(lead);
        WriteFile(dir.file("big.exe"), std::string(lead, 'z') + Block(values) + std::string(100, 'z'));
        EXPECT_EQ(info.GetValue(dir.file("big.exe").c_str(), "ProductName"), "Far");
        EXPECT_EQ(info.GetValue(dir.file("big.exe").c_str(), "FileVersion"), "009");
    }
}

namespace {

class OSVersionTest : public ::testing::Test {
protected:
    // Passing nullptr brings back the default source, so later tests see the running system.
    void TearDown() override { SetVersionSource(nullptr); }
    // The fake checks that the caller set dwOSVersionInfoSize to 148 before filling the record;
    // snprintf keeps the service text within szCSDVersion.
    void Describe(DWORD platform, DWORD major, DWORD minor, const char* service) {
        SetVersionSource([=](OSVERSIONINFOA& info) {
            EXPECT_EQ(info.dwOSVersionInfoSize, 148u);
            info.dwPlatformId = platform;
            info.dwMajorVersion = major;
            info.dwMinorVersion = minor;
            std::snprintf(info.szCSDVersion, sizeof info.szCSDVersion, "%s", service);
            return true;
        });
    }
};

}  // namespace

// For the 4.0 and 4.10 versions, the table gives a service letter the higher code regardless of
// its case, but only with a space beside it; a bare "A" or "a" gives the plain code. Versions not
// listed, such as 4.50, NT 6.2, NT 10.0, NT 3.10 and platform 7, give 0.
TEST_F(OSVersionTest, ClassifiesWindowsByPlatformVersionAndServiceText) {
    struct Case {
        DWORD platform, major, minor;
        const char* service;
        int code;
    } cases[] = {
        {VER_PLATFORM_WIN32s, 3, 10, "", 1},
        {VER_PLATFORM_WIN32_WINDOWS, 4, 0, "", 2},
        {VER_PLATFORM_WIN32_WINDOWS, 4, 0, " a ", 3},
        {VER_PLATFORM_WIN32_WINDOWS, 4, 0, "A", 2},
        {VER_PLATFORM_WIN32_WINDOWS, 4, 0, " B", 4},
        {VER_PLATFORM_WIN32_WINDOWS, 4, 0, "C ", 5},
        {VER_PLATFORM_WIN32_WINDOWS, 4, 10, "", 6},
        {VER_PLATFORM_WIN32_WINDOWS, 4, 10, " A ", 7},
        {VER_PLATFORM_WIN32_WINDOWS, 4, 10, "a", 6},
        {VER_PLATFORM_WIN32_WINDOWS, 4, 90, "", 8},
        {VER_PLATFORM_WIN32_WINDOWS, 4, 50, "", 0},
        {VER_PLATFORM_WIN32_NT, 3, 51, "", 10},
        {VER_PLATFORM_WIN32_NT, 4, 0, "Service Pack 6", 11},
        {VER_PLATFORM_WIN32_NT, 5, 0, "", 12},
        {VER_PLATFORM_WIN32_NT, 5, 1, "Service Pack 3", 13},
        {VER_PLATFORM_WIN32_NT, 5, 2, "", 14},
        {VER_PLATFORM_WIN32_NT, 6, 0, "", 15},
        {VER_PLATFORM_WIN32_NT, 6, 1, "", 16},
        {VER_PLATFORM_WIN32_NT, 6, 2, "", 0},
        {VER_PLATFORM_WIN32_NT, 10, 0, "", 0},
        {VER_PLATFORM_WIN32_NT, 3, 10, "", 0},
        {VER_PLATFORM_LINUX, 6, 1, "Linux 6.1.0", 17},
        {7, 1, 0, "", 0},
    };
    TOSVersion os;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.platform << " " << c.major << "." << c.minor << " [" << c.service << "]");
        Describe(c.platform, c.major, c.minor, c.service);
        EXPECT_EQ(os.GetOSCode(), c.code);
        // Every case here has IsNT4OrLater true exactly when the code is 11 or more, which
        // includes the Linux code 17.
        EXPECT_EQ(os.IsNT4OrLater(), c.code >= 11);
    }
}

TEST_F(OSVersionTest, NamesTheCodes) {
    TOSVersion os;
    // The name table has 100 entries. Codes with no system, such as 9 and 99, name the empty
    // string, and code 0 names the unsupported case.
    ASSERT_EQ(os.OSNames->Count, 100);
    EXPECT_EQ(os.OSNames->Strings[0], "未対応");
    EXPECT_EQ(os.OSNames->Strings[3], "Windows95 Service Pack1");
    EXPECT_EQ(os.OSNames->Strings[9], "");
    EXPECT_EQ(os.OSNames->Strings[16], "Windows7");
    EXPECT_EQ(os.OSNames->Strings[17], "Linux");
    EXPECT_EQ(os.OSNames->Strings[99], "");
}

TEST_F(OSVersionTest, ASystemThatCannotTellIsUnsupported) {
    // A source that returns false leaves the code at 0.
    SetVersionSource([](OSVERSIONINFOA&) { return false; });
    TOSVersion os;
    EXPECT_EQ(os.GetOSCode(), 0);
    EXPECT_FALSE(os.IsNT4OrLater());
}

TEST_F(OSVersionTest, TheRunningLinuxIsAModernSystem) {
    TOSVersion os;
    OSVERSIONINFOA info;
    ASSERT_TRUE(os.GetVersionInfo(info));
    EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_LINUX);
    EXPECT_GE(info.dwMajorVersion, 2u);
    EXPECT_EQ(std::string(info.szCSDVersion).rfind("Linux ", 0), 0u);
    EXPECT_EQ(os.GetOSCode(), 17);
    EXPECT_TRUE(os.IsNT4OrLater());
    // The record's size must be set.
    OSVERSIONINFOA unsized{};
    EXPECT_FALSE(GetVersionExA(&unsized));
}
