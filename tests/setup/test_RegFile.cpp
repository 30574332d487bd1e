/*
 * Tests how TRegFile reads a registry script and applies it to a registry store. ParseLine,
 * ReadNumber, ReadBytes and TRegKey::Split are checked against tables of inputs. The other tests
 * load a script with LoadFromFile, which fills Sections and Lines, then call WriteAll or
 * DeleteAll. Each of those tests works on a store in its own temporary folder, named by the
 * CORVANE_REGISTRY_DIR variable. Helpers read the results back through fresh TRegistry objects, so
 * they see only what reached the store.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "FileSystem.h"
#include "RegFile.h"
#include "Registry.h"
#include "TestSupport.h"

namespace {

// A registry store of its own in a temporary folder, and a script file
// there.
class RegFileTest : public ::testing::Test {
protected:
    // The body runs after dir_, reg_ and env_ are all built, so dir_ already has its path. The
    // variable is set before any test loads or writes, so every store access in the test lands in
    // this folder.
    RegFileTest() { env_.Set("CORVANE_REGISTRY_DIR", winfs::NativePath(dir_.path()) + "/registry"); }
    // The script (lines joined with CR LF) loaded into reg_.
    void Load(std::initializer_list<const char*> lines) {
        std::string text;
        // Every line gets CR LF, the last one too. Blank lines still count in Lines, which is why
        // the seven given lines of the first load test give a count of 7.
        for (const char* l : lines) text += std::string(l) + "\r\n";
        // Each test has its own dir_, so reusing one script name never mixes scripts between
        // tests.
        WriteFile(dir_.file("atWriteRegi.tmp"), text);
        // A failed fatal assertion in this void helper ends only Load, so the calling test carries
        // on with whatever reg_ holds.
        ASSERT_TRUE(reg_.LoadFromFile(dir_.file("atWriteRegi.tmp").c_str()));
    }
    TempDir dir_;
    TRegFile reg_;
    ScopedEnv env_;
};

// A key's string value as a fresh registry object reads it; "<none>" when
// the key or the value is missing.
std::string StringAt(HKEY root, const char* key, const char* name) {
    TRegistry r;
    r.RootKey = root;
    if (!r.OpenKeyReadOnly(key) || !r.ValueExists(name)) return "<none>";
    return r.ReadString(name).std();
}

// Checks existence without opening the key, so a check can never create it.
bool KeyAt(HKEY root, const char* key) {
    TRegistry r;
    r.RootKey = root;
    return r.KeyExists(key);
}

// Writes values under HKEY_CURRENT_USER for the deletion tests.
void Seed(const char* key, std::initializer_list<const char*> names) {
    // No RootKey is set here. The deletion tests read these seeds back under HKEY_CURRENT_USER.
    // OpenKey with true creates the key, and every value is the string "v".
    TRegistry r;
    ASSERT_TRUE(r.OpenKey(key, true));
    for (const char* n : names) r.WriteString(n, "v");
}

}  // namespace

// A root name counts only at the very head, in exact capitals, followed by a backslash or by the
// end. The remainder keeps its leading backslash. For example, "HKEY_USERSX\\a" fails because X
// follows the name, and "HKEY_CURRENT_USER\\" leaves "\\".
TEST(RegKeySplit, TheRootNameAtTheHeadSelectsTheRoot) {
    TRegKey key;
    struct Case {
        const char* path;
        bool found;
        HKEY root;
        const char* below;
    } cases[] = {
        {"HKEY_CLASSES_ROOT\\.txt", true, HKEY_CLASSES_ROOT, "\\.txt"},
        {"HKEY_CURRENT_USER\\Software\\Tarrow", true, HKEY_CURRENT_USER, "\\Software\\Tarrow"},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE", true, HKEY_LOCAL_MACHINE, "\\SOFTWARE"},
        {"HKEY_USERS\\.DEFAULT", true, HKEY_USERS, "\\.DEFAULT"},
        {"HKEY_CURRENT_CONFIG\\Display", true, HKEY_CURRENT_CONFIG, "\\Display"},
        {"HKEY_DYN_DATA\\Config", true, HKEY_DYN_DATA, "\\Config"},
        {"HKEY_CURRENT_USER", true, HKEY_CURRENT_USER, ""},
        {"HKEY_CURRENT_USER\\", true, HKEY_CURRENT_USER, "\\"},
        // A root name further on is part of the key's own path.
        {"HKEY_CURRENT_USER\\Software\\HKEY_CLASSES_ROOT", true, HKEY_CURRENT_USER,
         "\\Software\\HKEY_CLASSES_ROOT"},
        {"HKEY_USERSX\\a", false, nullptr, nullptr},
        {"hkey_current_user\\Software", false, nullptr, nullptr},
        {"Software\\HKEY_CURRENT_USER\\x", false, nullptr, nullptr},
        {"", false, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // Both outputs start at sentinel values, so each failing case also proves that Split
        // leaves root and below untouched.
        HKEY root = HKEY_PERFORMANCE_DATA;
        AnsiString below = "untouched";
        EXPECT_EQ(key.Split(c.path, root, below), c.found) << c.path;
        EXPECT_EQ(root, c.found ? c.root : HKEY_PERFORMANCE_DATA) << c.path;
        EXPECT_EQ(below, c.found ? c.below : "untouched") << c.path;
    }
}

// ParseLine returns the value's type and splits at the first '=', so "a=b" stays whole. Quotes
// come off the name, and a doubled backslash in a string becomes one. A bare @ is the unnamed
// default value, while a quoted "@" is a name. Spaces around the name and value are dropped. The
// dword and hex values come back as their text, so "dword:10" gives "10".
TEST(RegFileParse, ValueLinesGiveNameTypeAndValue) {
    TRegFile reg;
    struct Case {
        const char* line;
        int type;
        const char* name;
        const char* value;
    } cases[] = {
        {"@=\"text\"", TRegFile::ValueString, "", "text"},
        {"\"Path\"=\"C:\\\\Program Files\\\\App\"", TRegFile::ValueString, "Path", "C:\\Program Files\\App"},
        // The second byte of a double-byte character is no backslash.
        {"\"名前\"=\"表\\\\示\"", TRegFile::ValueString, "名前", "表\\示"},
        {"  \"sp\" =  \"x y\"  ", TRegFile::ValueString, "sp", "x y"},
        {"\"eq\"=\"a=b\"", TRegFile::ValueString, "eq", "a=b"},
        {"plain=\"v\"", TRegFile::ValueString, "plain", "v"},
        {"\"@\"=\"v\"", TRegFile::ValueString, "@", "v"},
        {"\"Count\"=dword:10", TRegFile::ValueNumber, "Count", "10"},
        {"\"Bytes\"=hex:0A,FF", TRegFile::ValueBinary, "Bytes", "0A,FF"},
        {"\"n\"=plain", TRegFile::ValueNone, "", ""},
        {"\"n\"=", TRegFile::ValueNone, "", ""},
        {"// \"n\"=\"v\"", TRegFile::ValueNone, "", ""},
        {"no equals sign", TRegFile::ValueNone, "", ""},
        {"", TRegFile::ValueNone, "", ""},
    };
    for (const Case& c : cases) {
        AnsiString name, value;
        EXPECT_EQ(reg.ParseLine(c.line, name, value), c.type) << c.line;
        // For lines of no known form, only the returned type is checked, not what is left in name
        // and value.
        if (c.type == TRegFile::ValueNone) continue;
        EXPECT_EQ(name, c.name) << c.line;
        EXPECT_EQ(value, c.value) << c.line;
    }
}

// Decimal numbers may carry a sign and surrounding spaces, and "$" or "0x" marks hexadecimal. Any
// hex value up to 32 bits is taken and wraps into an int: 0xFFFFFFFF gives -1. Decimal text
// outside the int range, such as 2147483648, fails. On failure, v keeps its 12345.
TEST(RegFileParse, NumbersAreDecimalOrHexadecimalAfterAPrefix) {
    struct Case {
        const char* text;
        bool ok;
        int value;
    } cases[] = {
        {"10", true, 10},
        {"-5", true, -5},
        {" 7 ", true, 7},
        {"$1F", true, 31},
        {"0x10", true, 16},
        {"0xFFFFFFFF", true, -1},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0},
        {"0x100000000", false, 0},
        {"1a", false, 0},
        {"$", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        int v = 12345;
        EXPECT_EQ(TRegFile::ReadNumber(c.text, v), c.ok) << c.text;
        EXPECT_EQ(v, c.ok ? c.value : 12345) << c.text;
    }
}

// Items are separated by commas and hold one or two hex digits in either case, with optional
// spaces around them. Empty text succeeds with no bytes. An empty item, a trailing comma, three
// digits, a non-hex digit, or a leading "(2):" each fail, and bytes keeps "unchanged".
TEST(RegFileParse, ByteListsAreHexadecimalItems) {
    struct Case {
        const char* text;
        bool ok;
        const char* hex;
    } cases[] = {
        {"0A,FF", true, "0A FF"}, {"0a,ff", true, "0A FF"}, {"0, 1 ,7F", true, "00 01 7F"},
        {"", true, ""},           {"0A,,FF", false, ""},    {"0A,", false, ""},
        {"100", false, ""},       {"0G", false, ""},        {"(2):41,00", false, ""},
    };
    for (const Case& c : cases) {
        std::string bytes = "unchanged";
        EXPECT_EQ(TRegFile::ReadBytes(c.text, bytes), c.ok) << c.text;
        // Hex() is used only on success, printing the bytes as spaced uppercase pairs such as "00
        // 01 7F".
        EXPECT_EQ(c.ok ? Hex(bytes) : bytes, c.ok ? c.hex : "unchanged") << c.text;
    }
}

TEST_F(RegFileTest, LoadFromFileReadsTheSectionsInLineOrder) {
    Load({"REGEDIT4", "", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarrow]", "\"a\"=\"1\"", "",
          "[HKEY_CURRENT_USER\\Software\\Tarrow\\Corvane]", "\"b\"=\"2\""});
    // Sections holds the header texts without their brackets, in file order. Lines holds every
    // line, "REGEDIT4" and blank lines included.
    EXPECT_EQ(LinesOf(reg_.Sections),
              (std::vector<std::string>{"HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarrow",
                                        "HKEY_CURRENT_USER\\Software\\Tarrow\\Corvane"}));
    EXPECT_EQ(reg_.Lines->Count, 7);

    // A missing script changes nothing.
    EXPECT_FALSE(reg_.LoadFromFile(dir_.file("atDeleteRegi.tmp").c_str()));
    // The failed load leaves the earlier script fully in place.
    EXPECT_EQ(reg_.Sections->Count, 2);
    EXPECT_EQ(reg_.Lines->Count, 7);
}

// The types are kept: "dword:10" becomes the integer 10 and "hex:0A,FF" becomes two bytes. Comment
// and blank lines write nothing, so the key ends with exactly four values. Names and data in
// double-byte characters arrive as they were written.
TEST_F(RegFileTest, WriteAllWritesEveryValueWithItsType) {
    Load({"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarrow\\Corvane]", "@=\"default\"", "\"Count\"=dword:10",
          "\"Bytes\"=hex:0A,FF", "// a comment", "", "\"Path\"=\"C:\\\\Program Files\\\\App\"",
          "[HKEY_CURRENT_USER\\Software\\Tarrow\\設定]", "\"名前\"=\"値\""});
    EXPECT_TRUE(reg_.WriteAll());

    TRegistry r;
    r.RootKey = HKEY_LOCAL_MACHINE;
    ASSERT_TRUE(r.OpenKeyReadOnly("\\SOFTWARE\\Tarrow\\Corvane"));
    EXPECT_EQ(r.ReadString(""), "default");
    EXPECT_EQ(r.GetDataType("Count"), rdInteger);
    EXPECT_EQ(r.ReadInteger("Count"), 10);
    // The buffer is larger than the data, so the returned count of 2 is the stored length, not the
    // buffer size.
    unsigned char bytes[4] = {};
    EXPECT_EQ(r.GetDataType("Bytes"), rdBinary);
    ASSERT_EQ(r.ReadBinaryData("Bytes", bytes, sizeof bytes), 2);
    EXPECT_EQ(bytes[0], 10);
    EXPECT_EQ(bytes[1], 255);
    EXPECT_EQ(r.ReadString("Path"), "C:\\Program Files\\App");
    TStringList names;
    r.GetValueNames(&names);
    EXPECT_EQ(names.Count, 4);
    EXPECT_EQ(StringAt(HKEY_CURRENT_USER, "\\Software\\Tarrow\\設定", "名前"), "値");
}

// A section with no root name drops its values. Lines of no known form are skipped one by one, and
// later lines of the same section still get written. Any skip makes WriteAll return false.
TEST_F(RegFileTest, WriteAllSkipsSectionsWithoutARootAndLinesOfNoKnownForm) {
    Load({"[HKEY_CURRENT_USER\\Software\\A]", "\"a\"=\"1\"", "[Software\\Orphan]", "\"o\"=\"x\"",
          "[HKEY_CURRENT_USER\\Software\\B]", "\"bad\"=dword:zz", "\"plain\"=text", "\"hex\"=hex:0A,,1",
          "\"b\"=\"2\""});
    EXPECT_FALSE(reg_.WriteAll());
    EXPECT_EQ(StringAt(HKEY_CURRENT_USER, "\\Software\\A", "a"), "1");
    EXPECT_EQ(StringAt(HKEY_CURRENT_USER, "\\Software\\B", "b"), "2");
    // The orphan's value went nowhere: not into the previous section's
    // root, not into a key of its own.
    EXPECT_EQ(StringAt(HKEY_CURRENT_USER, "\\", "o"), "<none>");
    EXPECT_FALSE(KeyAt(HKEY_CURRENT_USER, "\\Orphan"));
    EXPECT_FALSE(KeyAt(HKEY_CURRENT_USER, "\\Software\\Orphan"));
    // No RootKey is set, yet this reads the HKEY_CURRENT_USER key written above.
    TRegistry r;
    ASSERT_TRUE(r.OpenKeyReadOnly("\\Software\\B"));
    TStringList names;
    r.GetValueNames(&names);
    EXPECT_EQ(LinesOf(&names), (std::vector<std::string>{"b"}));
}

TEST_F(RegFileTest, WriteAllReportsAStoreThatCannotBeWritten) {
    Load({"[HKEY_CURRENT_USER\\Software\\A]", "\"a\"=\"1\""});
    // "plain" is a file, so a store folder below it cannot be made.
    WriteFile(dir_.file("plain"), "x");
    // The variable changes after Load. The failure therefore shows that the store is found through
    // the variable as it stands when WriteAll runs.
    env_.Set("CORVANE_REGISTRY_DIR", winfs::NativePath(dir_.path()) + "/plain/registry");
    EXPECT_FALSE(reg_.WriteAll());
}

// A section with no value lines deletes its key, subkeys included. A section with value lines
// deletes only the named values: quoted or bare names, any type, and @ for the unnamed value. A
// missing name does not make DeleteAll fail.
TEST_F(RegFileTest, DeleteAllRemovesKeysWithoutValueLinesAndOnlyTheNamedValuesOtherwise) {
    Seed("\\Software\\Tarrow\\Corvane", {"keep"});
    Seed("\\Software\\Tarrow\\Corvane\\Sub", {"x"});
    Seed("\\Software\\Tarrow\\Values", {"a", "b", "c", "default"});
    {
        TRegistry r;
        ASSERT_TRUE(r.OpenKey("\\Software\\Tarrow\\Values", false));
        // Writes the unnamed value "d", so @="" has something to remove while the value named
        // "default" shows the two stay separate.
        r.WriteString("", "d");
    }
    Load({"[HKEY_CURRENT_USER\\Software\\Tarrow\\Corvane]", "",
          "[HKEY_CURRENT_USER\\Software\\Tarrow\\Values]", "\"a\"=\"\"", "c=dword:1", "@=\"\"",
          "\"missing\"=\"\""});
    EXPECT_TRUE(reg_.DeleteAll());
    EXPECT_FALSE(KeyAt(HKEY_CURRENT_USER, "\\Software\\Tarrow\\Corvane"));
    TRegistry r;
    ASSERT_TRUE(r.OpenKeyReadOnly("\\Software\\Tarrow\\Values"));
    TStringList names;
    r.GetValueNames(&names);
    EXPECT_EQ(LinesOf(&names), (std::vector<std::string>{"b", "default"}));
}

// DeleteAll reorders Sections itself so that each section comes after every section below it,
// comparing paths without regard to letter case ("A\\sub" sits below "a"). None of these keys
// exist, yet the call returns true.
TEST_F(RegFileTest, DeleteAllTakesSubkeysBeforeTheirKeys) {
    Load({"[HKEY_CURRENT_USER\\Software\\a]", "[HKEY_CURRENT_USER\\Software\\A\\sub]",
          "[HKEY_CURRENT_USER\\Software\\b]", "[HKEY_CURRENT_USER\\Software\\a\\Sub\\deeper]"});
    EXPECT_TRUE(reg_.DeleteAll());
    EXPECT_EQ(LinesOf(reg_.Sections),
              (std::vector<std::string>{"HKEY_CURRENT_USER\\Software\\b",
                                        "HKEY_CURRENT_USER\\Software\\a\\Sub\\deeper",
                                        "HKEY_CURRENT_USER\\Software\\A\\sub",
                                        "HKEY_CURRENT_USER\\Software\\a"}));
}

TEST_F(RegFileTest, DeleteAllRefusesRootKeysAndSectionsWithoutARoot) {
    Seed("\\Software\\Keep", {"k"});
    Seed("\\Software\\Gone", {"g"});
    {
        TRegistry r;
        r.RootKey = HKEY_LOCAL_MACHINE;
        // Creates a key under HKEY_LOCAL_MACHINE, so a refused root deletion can be seen to leave
        // it standing.
        ASSERT_TRUE(r.OpenKey("\\SOFTWARE\\Keep", true));
    }
    // The first three headers name only a root, however many backslashes follow, and the fourth
    // has no root name. Each is refused and makes the result false, while the remaining sections
    // are still processed.
    Load({"[HKEY_CURRENT_USER]", "[HKEY_LOCAL_MACHINE\\]", "[HKEY_LOCAL_MACHINE\\\\\\]", "[Software\\Keep]",
          "[HKEY_CURRENT_USER\\Software\\Gone]", "[HKEY_CURRENT_USER\\Software\\Missing]",
          "[HKEY_CURRENT_USER\\Software\\MissingToo]", "\"v\"=\"\""});
    EXPECT_FALSE(reg_.DeleteAll());
    EXPECT_EQ(StringAt(HKEY_CURRENT_USER, "\\Software\\Keep", "k"), "v");
    EXPECT_TRUE(KeyAt(HKEY_LOCAL_MACHINE, "\\SOFTWARE\\Keep"));
    EXPECT_FALSE(KeyAt(HKEY_CURRENT_USER, "\\Software\\Gone"));
    // Deleting values never creates their key.
    EXPECT_FALSE(KeyAt(HKEY_CURRENT_USER, "\\Software\\MissingToo"));
}

// A script of many sections over two roots, a header repeated in other
// letters (no root name in those: skipped) and a failing line: every
// other value lands, and no private file of the writes is left.
TEST_F(RegFileTest, AScriptOfManySectionsIsWrittenWhole) {
    // 300 sections, each with a string value and a dword value equal to its index.
    std::string text;
    for (int i = 0; i < 300; ++i) {
        const std::string n = std::to_string(i);
        text += "[HKEY_CURRENT_USER\\Software\\Many\\K" + n + "]\r\n\"Name\"=\"v" + n + "\"\r\n\"N\"=dword:" + n +
                "\r\n\r\n";
    }
    // The dword "zz" fails while the default value beside it is still written.
    text += "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\r\n@=\"root two\"\r\n\"Bad\"=dword:zz\r\n";
    // Split matches only the capitalized root name, so this lowercase header has no root, and
    // "Late" is skipped even though K7 exists.
    text += "[hkey_current_user\\software\\many\\k7]\r\n\"Late\"=\"ignored\"\r\n";
    WriteFile(dir_.file("atWriteRegi.tmp"), text);
    ASSERT_TRUE(reg_.LoadFromFile(dir_.file("atWriteRegi.tmp").c_str()));
    EXPECT_FALSE(reg_.WriteAll());  // the bad number and the section without a root name
    for (int i : {0, 7, 150, 299}) {
        const std::string key = "\\Software\\Many\\K" + std::to_string(i);
        EXPECT_EQ(StringAt(HKEY_CURRENT_USER, key.c_str(), "Name"), "v" + std::to_string(i));
        TRegistry r;
        ASSERT_TRUE(r.OpenKeyReadOnly(key.c_str()));
        EXPECT_EQ(r.ReadInteger("N"), i);
    }
    EXPECT_EQ(StringAt(HKEY_CURRENT_USER, "\\Software\\Many\\K7", "Late"), "<none>");
    EXPECT_EQ(StringAt(HKEY_LOCAL_MACHINE, "\\SOFTWARE\\Other", ""), "root two");
    EXPECT_TRUE(KeyAt(HKEY_LOCAL_MACHINE, "\\SOFTWARE\\Other"));
    // No private file of a write left in the store.
    std::vector<std::string> names;
    // The script itself lies in dir_, outside the registry folder, so any ".tmp" name found in the
    // listing would come from the store's writes.
    ASSERT_TRUE(winfs::ListFolder(dir_.file("registry"), names));
    for (const std::string& n : names) EXPECT_EQ(n.find(".tmp"), std::string::npos) << n;
}

// Many sections deleted at once over two roots: keys with their subkeys
// (sections for a key and for a key below it), a subkey whose key stays,
// named values of keys that stay, keys and values that are not there;
// everything else stays as it was.
TEST_F(RegFileTest, AScriptOfManySectionsIsDeletedWhole) {
    // Seeds 200 keys with values A and B, plus a Sub key holding S under every fifth key.
    std::string seed;
    for (int i = 0; i < 200; ++i) {
        const std::string key = "[HKEY_CURRENT_USER\\Software\\Many\\K" + std::to_string(i);
        seed += key + "]\r\n\"A\"=\"a" + std::to_string(i) + "\"\r\n\"B\"=\"b" + std::to_string(i) + "\"\r\n";
        if (i % 5 == 0) seed += key + "\\Sub]\r\n\"S\"=\"s\"\r\n";
    }
    seed += "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\r\n\"X\"=\"x\"\r\n\"Y\"=\"y\"\r\n";
    WriteFile(dir_.file("seed.reg"), seed);
    {
        // A separate TRegFile writes the seed, so reg_ holds only the deletion script.
        TRegFile writer;
        ASSERT_TRUE(writer.LoadFromFile(dir_.file("seed.reg").c_str()));
        ASSERT_TRUE(writer.WriteAll());
    }
    std::string text;
    for (int i = 0; i < 200; ++i) {
        const std::string key = "[HKEY_CURRENT_USER\\Software\\Many\\K" + std::to_string(i);
        // For even i, a section without values removes the key and its Sub. For odd i, only A is
        // removed, and "Missing" is absent.
        text += i % 2 == 0 ? key + "]\r\n\r\n" : key + "]\r\n\"A\"=\"\"\r\n\"Missing\"=\"\"\r\n";
        // Sub sections for i divisible by 10 are also even, so their key goes anyway. For i = 15
        // or 45 (odd, with a Sub), only Sub goes and the key stays.
        if (i % 10 == 0 || i % 15 == 0) text += key + "\\Sub]\r\n";
    }
    // K1 never had a Sub, and Never does not exist. Neither may make DeleteAll fail, and the value
    // line under Never must not create the key.
    text += "[HKEY_CURRENT_USER\\Software\\Many\\K1\\Sub]\r\n[HKEY_CURRENT_USER\\Software\\Never]\r\n\"V\"=\"\"\r\n";
    text += "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\r\n\"Y\"=\"\"\r\n";
    WriteFile(dir_.file("atWriteRegi.tmp"), text);
    ASSERT_TRUE(reg_.LoadFromFile(dir_.file("atWriteRegi.tmp").c_str()));
    EXPECT_TRUE(reg_.DeleteAll());
    for (int i = 0; i < 200; ++i) {
        const std::string key = "\\Software\\Many\\K" + std::to_string(i);
        if (i % 2 == 0) {
            EXPECT_FALSE(KeyAt(HKEY_CURRENT_USER, key.c_str())) << i;
            continue;
        }
        EXPECT_EQ(StringAt(HKEY_CURRENT_USER, key.c_str(), "A"), "<none>") << i;
        EXPECT_EQ(StringAt(HKEY_CURRENT_USER, key.c_str(), "B"), "b" + std::to_string(i)) << i;
        if (i % 5 == 0) {
            // For example, i = 25 keeps Sub with "s", while i = 15 loses it.
            EXPECT_EQ(StringAt(HKEY_CURRENT_USER, (key + "\\Sub").c_str(), "S"), i % 15 == 0 ? "<none>" : "s") << i;
        }
        EXPECT_EQ(KeyAt(HKEY_CURRENT_USER, (key + "\\Sub").c_str()), i % 5 == 0 && i % 15 != 0) << i;
    }
    // Deleting every even K key must leave their parent key in place.
    EXPECT_TRUE(KeyAt(HKEY_CURRENT_USER, "\\Software\\Many"));
    EXPECT_FALSE(KeyAt(HKEY_CURRENT_USER, "\\Software\\Never"));
    EXPECT_EQ(StringAt(HKEY_LOCAL_MACHINE, "\\SOFTWARE\\Other", "X"), "x");
    EXPECT_EQ(StringAt(HKEY_LOCAL_MACHINE, "\\SOFTWARE\\Other", "Y"), "<none>");
}
