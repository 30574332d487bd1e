/*
 * Tests how TTWDirectory turns folder macros such as <INSTALL_DIR> into real paths, with each
 * test's Windows, system, desktop and program-files folders pointed into a fresh temporary folder.
 * Expansion is checked through ExpandMacro, ExpandPath, ExpandFolder and the fixed-size
 * ExpandPathInPlace. The macro table is checked through FindMacro and GetMacroText. An install
 * folder that was never set is checked through the dialog it raises. The last tests build the
 * information root below the program root and check which record paths name a product folder in
 * it, after resolving ".." and links.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>

#include "FileSystem.h"
#include "SpecialFolders.h"
#include "SysUtils.h"
#include "TWDirectory.h"
#include "TestSupport.h"

namespace {

// The special folders, the Windows folder and the program-files folder
// moved into a temporary folder for each test.
class TWDirectoryTest : public ::testing::Test {
protected:
    // The constructor runs before every test body, so every expansion below resolves into dir_
    // rather than the machine's folders. The system folder sits inside the Windows folder, so
    // <WINSYS_DIR> gives win/system/.
    TWDirectoryTest() {
        winfs::SetWindowsFolder(dir_.file("win"));
        winfs::SetSystemFolder(dir_.file("win/system"));
        winfs::SetSpecialFolder(CSIDL_DESKTOP, dir_.file("desk"));
        winfs::SetSpecialFolder(CSIDL_PROGRAM_FILES, dir_.file("pf"));
    }
    // Restoring the folders in the destructor keeps the overrides out of later tests even when a
    // failed ASSERT ends a test body early.
    ~TWDirectoryTest() override { winfs::ResetFolders(); }
    // Expanded folders end with a slash, so expectations are the temp path plus "/"; for example,
    // folder("win") gives dir_/win/.
    std::string folder(const char* name) { return dir_.file(name) + "/"; }
    TempDir dir_;
    // A fresh TTWDirectory per test, so the install folder starts unset (the internal-error test
    // relies on this).
    TTWDirectory tw_;
};

}  // namespace

// Only the first macro found is replaced, at every place it occurs. Doubled slashes collapse only
// when a replacement happened: "//host/" + "/d/App" + "/x" is "//host//d/App/x", which becomes
// "/host/d/App/x".
TEST_F(TWDirectoryTest, MacrosExpandToTheirFolders) {
    // Set without a trailing slash, yet "<INSTALL_DIR>bin/" gives "/d/App/bin/", so a slash is
    // added between folder and tail.
    tw_.SetInstallDir("/d/App");
    const std::string win = folder("win");
    struct Case {
        const char* text;
        std::string expected;
    } cases[] = {
        {"<INSTALL_DIR>bin/", "/d/App/bin/"},
        {"<WIN_DIR>", win},
        {"<WINSYS_DIR>", win + "system/"},
        {"<DESKTOP_DIR>Corvane.desktop", folder("desk") + "Corvane.desktop"},
        {"<PROGRAMFILES_DIR>", folder("pf")},
        // Every occurrence of the first macro; a second macro stays.
        {"<INSTALL_DIR>a;<INSTALL_DIR>b", "/d/App/a;/d/App/b"},
        {"<INSTALL_DIR>a/<WIN_DIR>", "/d/App/a/<WIN_DIR>"},
        // Names are compared with letter case; unknown names stay.
        {"<install_dir>bin/", "<install_dir>bin/"},
        {"<NO_SUCH_DIR>x", "<NO_SUCH_DIR>x"},
        {"<>x", "<>x"},
        // Without a macro even doubled slashes stay; with one they go, a
        // leading pair included.
        {"//host/a//b", "//host/a//b"},
        {"//host/<INSTALL_DIR>/x", "/host/d/App/x"},
        // A folder the shell does not have stands for nothing.
        {"<BITBUCKET_DIR>x", "x"},
    };
    // ExpandMacro and ExpandPath must agree on every case. The streamed text names the failing
    // input.
    for (const Case& c : cases) {
        EXPECT_EQ(tw_.ExpandMacro(c.text), c.expected.c_str()) << c.text;
        EXPECT_EQ(tw_.ExpandPath(c.text), c.expected.c_str()) << c.text;
    }
    // None of these cases, unknown names and the folder the shell lacks included, raises a dialog;
    // only an unset install folder does.
    EXPECT_EQ(Dialogs().Count(), 0u);
}

// FindMacro gives the id of a known bracketed name anywhere in the text, or -1 when none is
// present. Names match with letter case and need both brackets in order. With two names, as in
// "<PROGRAMFILES_DIR><WIN_DIR>", the program-files id is returned.
TEST_F(TWDirectoryTest, FindMacroGivesTheIdOfTheFirstKnownName) {
    struct Case {
        const char* text;
        int id;
    } cases[] = {
        {"<DESKTOP_DIR>", 0},
        {"<HISTORY_DIR>x", 34},
        {"<COMMON_DESKTOPDIRECTORY>", 25},
        {"a<INSTALL_DIR>b", 100},
        {"<PROGRAMFILES_DIR><WIN_DIR>", 103},
        {"<Desktop_Dir>", -1},
        {"<WIN_DIR", -1},
        {">WIN_DIR<", -1},
        {"plain/path", -1},
        {"", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(tw_.FindMacro(c.text), c.id) << c.text;
}

// GetMacroText maps an id back to its bracketed name, the reverse of FindMacro.
TEST_F(TWDirectoryTest, MacroTextsExistOnlyForNamedIds) {
    EXPECT_EQ(tw_.GetMacroText(0), "<DESKTOP_DIR>");
    EXPECT_EQ(tw_.GetMacroText(26), "<APPDATA_DIR>");
    EXPECT_EQ(tw_.GetMacroText(100), "<INSTALL_DIR>");
    EXPECT_EQ(tw_.GetMacroText(103), "<PROGRAMFILES_DIR>");
    // Negative ids, gaps such as 12, 28 and 35, and ids past 103 all give an empty text rather
    // than an error.
    for (int id : {-1, 12, 28, 35, 104, 199, 200}) EXPECT_EQ(tw_.GetMacroText(id), "") << id;
}

// Using <INSTALL_DIR> before SetInstallDir yields an empty expansion and exactly one information
// dialog with an empty caption.
TEST_F(TWDirectoryTest, InstallFolderBeforeItIsSetIsAnInternalError) {
    EXPECT_FALSE(tw_.IsInstallDirSet());
    EXPECT_EQ(tw_.ExpandMacro("<INSTALL_DIR>bin/"), "");
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_EQ(Dialogs().Last().text, "内部エラー not called SetInstallDirCalled");
    EXPECT_EQ(Dialogs().Last().caption, "");
    EXPECT_EQ(Dialogs().Last().flags, static_cast<UINT>(MB_ICONINFORMATION));
    // Other macros need no install folder.
    EXPECT_EQ(tw_.ExpandMacro("<WIN_DIR>"), folder("win").c_str());
    // The count stays at one: macros other than the install one expand without the install folder.
    EXPECT_EQ(Dialogs().Count(), 1u);
    // A record field keeps its text.
    char field[TTWDirectory::PathFieldSize] = "<INSTALL_DIR>x";
    // On this failure ExpandPathInPlace returns false and leaves the fixed-size field as it was,
    // rather than writing the empty result into it.
    EXPECT_FALSE(tw_.ExpandPathInPlace(field));
    EXPECT_STREQ(field, "<INSTALL_DIR>x");

    // A trailing slash given here stays single: "<INSTALL_DIR>" expands to "/d/App/", not
    // "/d/App//".
    tw_.SetInstallDir("/d/App/");
    EXPECT_TRUE(tw_.IsInstallDirSet());
    EXPECT_EQ(tw_.ExpandMacro("<INSTALL_DIR>"), "/d/App/");
}

// ExpandFolder appends a slash only when one is missing. It also collapses doubled slashes without
// any macro ("/plain//dir" gives "/plain/dir/"), unlike ExpandPath.
TEST_F(TWDirectoryTest, ExpandFolderEndsWithOneSlash) {
    tw_.SetInstallDir("/d/App");
    EXPECT_EQ(tw_.ExpandFolder("<INSTALL_DIR>bin"), "/d/App/bin/");
    EXPECT_EQ(tw_.ExpandFolder("<INSTALL_DIR>bin/"), "/d/App/bin/");
    EXPECT_EQ(tw_.ExpandFolder("<WIN_DIR>"), folder("win").c_str());
    EXPECT_EQ(tw_.ExpandFolder("/plain//dir"), "/plain/dir/");
    // Nothing to expand never becomes the root folder.
    EXPECT_EQ(tw_.ExpandFolder(""), "");
    // A macro for a folder the shell lacks expands to nothing, and the result stays empty rather
    // than becoming a lone "/".
    EXPECT_EQ(tw_.ExpandFolder("<BITBUCKET_DIR>"), "");
}

// Without SetInstallDir the empty expansion is not turned into "/", and the internal-error dialog
// still appears once.
TEST_F(TWDirectoryTest, AnUnsetInstallFolderNeverExpandsToTheRoot) {
    EXPECT_EQ(tw_.ExpandFolder("<INSTALL_DIR>"), "");
    EXPECT_EQ(Dialogs().Count(), 1u);
}

// IsMacroOnly is true only for a single macro at the start, optionally followed by one slash.
// Empty text, a bare slash, a tail, a macro later in the text, or two slashes all give false.
TEST_F(TWDirectoryTest, BareMacrosAreSystemFolders) {
    struct Case {
        const char* text;
        bool bare;
    } cases[] = {
        {"<DESKTOP_DIR>/", true},   {"<DESKTOP_DIR>", true},        {"<INSTALL_DIR>sub/", false},
        {"<INSTALL_DIR>sub", false}, {"/d/<INSTALL_DIR>", false},    {"", false},
        {"/", false},               {"<DESKTOP_DIR>//", false},
    };
    for (const Case& c : cases) EXPECT_EQ(tw_.IsMacroOnly(c.text), c.bare) << c.text;
}

// The field is written only when the expanded path and its NUL fit the given size. Otherwise the
// call returns false and the old text stays.
TEST_F(TWDirectoryTest, ExpandPathInPlaceKeepsTheFieldWhenTheResultDoesNotFit) {
    tw_.SetInstallDir("/d/App");
    char field[TTWDirectory::PathFieldSize];
    std::strcpy(field, "<INSTALL_DIR>Corvane");
    EXPECT_TRUE(tw_.ExpandPathInPlace(field));
    EXPECT_STREQ(field, "/d/App/Corvane");

    // Text without a macro is accepted and kept unchanged, doubled slash included, as ExpandPath
    // does.
    std::strcpy(field, "/plain//path");
    EXPECT_TRUE(tw_.ExpandPathInPlace(field));
    EXPECT_STREQ(field, "/plain//path");

    // An install folder of 100 bytes: a tail of 155 fills the field with
    // its NUL, a tail of 156 does not fit.
    const std::string install = "/" + std::string(98, 'd') + "/";
    // The install folder is 1 + 98 + 1 = 100 bytes. A 155-byte tail makes 255 bytes plus NUL,
    // exactly the 256-byte field; a 156-byte tail needs 257.
    tw_.SetInstallDir(install.c_str());
    for (int tail : {155, 156}) {
        std::string text = "<INSTALL_DIR>" + std::string(tail, 'x');
        std::strcpy(field, text.c_str());
        bool fits = tail == 155;
        EXPECT_EQ(tw_.ExpandPathInPlace(field, sizeof field), fits) << tail;
        EXPECT_EQ(std::string(field), fits ? install + std::string(tail, 'x') : text) << tail;
    }
}

// The program root is the program-files folder plus a fixed subfolder. The information root and
// each product's folder nest below it, every level ending in a slash.
TEST_F(TWDirectoryTest, InformationFoldersLieBelowTheProgramRoot) {
    const std::string root = folder("pf") + "Tarrow/";
    EXPECT_EQ(tw_.GetProgramRoot(), root.c_str());
    EXPECT_EQ(tw_.GetInformationRoot(), (root + "Installation Information/").c_str());
    EXPECT_EQ(tw_.GetInformationFolder("Corvane"), (root + "Installation Information/Corvane/").c_str());
}

// Only folders in the information root count. The note.txt file written there leaves the count at
// two, and a root that does not exist yet counts as zero.
TEST_F(TWDirectoryTest, CountInformationEntriesCountsFoldersOnly) {
    EXPECT_EQ(tw_.CountInformationEntries(), 0);  // no information root yet
    // One CreateFolderTree call makes every missing level, from the program-files folder down to
    // the product folder.
    ASSERT_TRUE(tw_.CreateFolderTree(tw_.GetInformationFolder("Corvane")));
    EXPECT_EQ(tw_.CountInformationEntries(), 1);
    // A non-ASCII folder name is created and counted like any other.
    ASSERT_TRUE(tw_.CreateFolderTree(tw_.GetInformationFolder("製品")));
    WriteFile((tw_.GetInformationRoot() + "note.txt").std(), "x");
    EXPECT_EQ(tw_.CountInformationEntries(), 2);
    EXPECT_TRUE(tw_.DirectoryExists(tw_.GetInformationFolder("製品")));
}

// Which records lie in a product's information folder: compared on real
// paths, so that neither ".." nor a link leads out of the information root.
TEST_F(TWDirectoryTest, InformationFolderNameOnlyForARecordInAFolderOfTheInformationRoot) {
    // Both product folders and an outside Documents folder exist, so a record that resolves is
    // refused only for where it lands.
    ASSERT_TRUE(tw_.CreateFolderTree(tw_.GetInformationFolder("Corvane")));
    ASSERT_TRUE(tw_.CreateFolderTree(tw_.GetInformationFolder("製品")));
    ASSERT_TRUE(tw_.CreateFolderTree(AnsiString(folder("Documents"))));
    const std::string root = tw_.GetInformationRoot().std();
    // A link inside the information root points at Documents. Only a comparison on resolved paths
    // sees that "Linked/Setup.utk" lies outside.
    ASSERT_EQ(::symlink(winfs::NativePath(dir_.file("Documents")).c_str(),
                        winfs::NativePath(root + "Linked").c_str()),
              0);
    struct Case {
        std::string record;
        const char* name;
    } cases[] = {
        {root + "Corvane/Setup.utk", "Corvane"},
        {root + "製品/Setup.utk", "製品"},
        {root + "Corvane/../製品/Setup.utk", "製品"},
        {root + "../Installation Information/Corvane/Setup.utk", "Corvane"},
        {dir_.file("Documents/Setup.utk"), ""},
        {root + "Linked/Setup.utk", ""},
        {root + "Corvane/../../../Documents/Setup.utk", ""},
        {root + "Setup.utk", ""},
        {root + "Missing/Setup.utk", ""},
        {root + "Corvane/sub/Setup.utk", ""},
        {"Corvane/Setup.utk", ""},
        {"", ""},
    };
    // The nested folder exists, so its case fails for depth alone: only a record directly inside a
    // product folder yields that folder's name.
    ASSERT_TRUE(tw_.CreateFolderTree(AnsiString(root + "Corvane/sub/")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        // A record passing through ".." still counts if it resolves into a product folder; for
        // example, the first product's "/../" to the second product's folder gives the second
        // name. Relative, empty, missing-folder and root-level records give an empty name.
        EXPECT_EQ(tw_.InformationFolderName(AnsiString(c.record)).std(), c.name);
    }
}
