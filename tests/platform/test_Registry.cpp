/*
 * Tests a registry that keeps each root key's tree in a plain-text file in one store folder. The
 * fixture points CORVANE_REGISTRY_DIR at a fresh temporary folder, so every TRegistry a test
 * builds reads and writes a store of its own. Most tests go through TRegistry: they open keys by
 * absolute or relative path, write typed values, and read them back, sometimes from a second
 * object that must load them from the file. The last tests call winreg directly: the store's place
 * as the environment sets it, and the Hive and Key tree with its Serialize and Parse round trip.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fstream>

#include "FileSystem.h"
#include "Registry.h"
#include "RegistryStore.h"
#include "TestSupport.h"

namespace {

// Every test gets a registry of its own in a temporary folder.
class RegistryTest : public ::testing::Test {
protected:
    // The variable is set before the test body runs, so even the first TRegistry of a test finds
    // its store below this test's temporary folder.
    RegistryTest() {
        folder_ = winfs::NativePath(dir_.path()) + "/registry";
        env_.Set("CORVANE_REGISTRY_DIR", folder_);
    }
    // A root's file is its name plus ".txt", e.g. "HKEY_CURRENT_USER" gives
    // folder_/HKEY_CURRENT_USER.txt.
    std::string fileText(const char* root) { return ReadNative(folder_ + "/" + root + ".txt"); }
    // The folder's entries: no temporary file is ever left behind.
    std::vector<std::string> folderEntries() {
        std::vector<std::string> names;
        if (DIR* d = ::opendir(folder_.c_str())) {
            while (dirent* e = ::readdir(d)) {
                std::string n = e->d_name;
                if (n != "." && n != "..") names.push_back(n);
            }
            ::closedir(d);
        }
        // readdir gives no fixed order; sorting lets the tests compare whole lists.
        std::sort(names.begin(), names.end());
        return names;
    }
    TempDir dir_;
    std::string folder_;
    ScopedEnv env_;
};

// Copies the first Count strings into std::string so gtest can compare and print them as one
// vector.
std::vector<std::string> namesOf(TStrings& list) {
    std::vector<std::string> r;
    for (int i = 0; i < list.Count; ++i) r.push_back(list.Strings[i].std());
    return r;
}

}  // namespace

TEST_F(RegistryTest, ValuesWrittenByOneObjectAreReadByTheNextWithoutLetterCase) {
    {
        TRegistry reg;
        EXPECT_EQ(reg.RootKey, HKEY_CURRENT_USER);
        ASSERT_TRUE(reg.OpenKey("\\Software\\Oxleyforge\\Corvane\\System", true));
        // The leading backslash of an absolute path is not kept in CurrentPath.
        EXPECT_EQ(reg.CurrentPath, "Software\\Oxleyforge\\Corvane\\System");
        reg.WriteString("DataPath", "/home/山田/Data/");
        reg.WriteInteger("Count", -5);
        reg.WriteBool("Flag", true);
        unsigned char widths[8] = {120, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
        reg.WriteBinaryData("Columns", widths, sizeof widths);
        reg.CloseKey();
    }
    // A new object: the values written above must come back from the store, not from the first
    // object.
    TRegistry reg;
    // Other letter case and a trailing backslash still name the same key.
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\oxleyforge\\corvane\\system\\", false));
    EXPECT_EQ(reg.ReadString("datapath"), "/home/山田/Data/");
    EXPECT_EQ(reg.ReadInteger("COUNT"), -5);
    EXPECT_TRUE(reg.ReadBool("flag"));
    unsigned char back[30 * 4] = {};
    // The result is the size written, 8, not the size of the larger buffer.
    EXPECT_EQ(reg.ReadBinaryData("Columns", back, sizeof back), 8);
    EXPECT_EQ(back[0], 120);
    EXPECT_EQ(back[7], 0xFF);
    EXPECT_TRUE(reg.ValueExists("DATAPATH"));
    EXPECT_EQ(reg.GetDataType("Count"), rdInteger);
    // One more than the 16 bytes of the text, whose two double-byte characters take two bytes
    // each.
    EXPECT_EQ(reg.GetDataSize("DataPath"), 17);
    EXPECT_EQ(reg.GetDataSize("Nothing"), -1);
    // Names keep the letter case they were written with.
    TStringList names;
    reg.GetValueNames(&names);
    // Value names come back in the order they were written, unlike key names, which are sorted.
    EXPECT_EQ(namesOf(names), (std::vector<std::string>{"DataPath", "Count", "Flag", "Columns"}));
}

TEST_F(RegistryTest, MissingValuesAndValuesOfAnotherType) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Test", true));
    reg.WriteString("Text", "abc");
    reg.WriteInteger("Number", 7);
    // A missing string reads as empty, while the integer and bool readers below throw for it.
    EXPECT_EQ(reg.ReadString("Missing"), "");
    try {
        reg.ReadInteger("Missing");
        FAIL() << "no exception";
    } catch (const ERegistryException& e) {
        EXPECT_EQ(e.Message, "Failed to get data for 'Missing'");
    }
    try {
        reg.ReadInteger("Text");
        FAIL() << "no exception";
    } catch (const ERegistryException& e) {
        EXPECT_EQ(e.Message, "Invalid data type for 'Text'");
    }
    EXPECT_THROW(reg.ReadString("Number"), ERegistryException);
    EXPECT_THROW(reg.ReadBool("Missing"), ERegistryException);
    char small[2];
    // A missing binary value gives 0 bytes; a wrong type or a buffer smaller than the data throws.
    EXPECT_EQ(reg.ReadBinaryData("Missing", small, 2), 0);
    EXPECT_THROW(reg.ReadBinaryData("Text", small, 2), ERegistryException);
    reg.WriteBinaryData("Big", "12345", 5);
    EXPECT_THROW(reg.ReadBinaryData("Big", small, 2), ERegistryException);
    // Writing a value of another type replaces it.
    reg.WriteString("Number", "seven");
    // The string replaced the integer, so reading it as a string now succeeds.
    EXPECT_EQ(reg.ReadString("NUMBER"), "seven");
}

TEST_F(RegistryTest, KeysOpenRelativeToTheOpenKeyOrFromTheRoot) {
    TRegistry reg;
    EXPECT_FALSE(reg.OpenKey("\\Software\\Missing", false));
    // A failed open leaves no key open.
    EXPECT_EQ(reg.CurrentKey, nullptr);
    ASSERT_TRUE(reg.OpenKey("\\Software\\Harbeck\\Common", true));
    // With no leading backslash the path is taken below the key now open.
    ASSERT_TRUE(reg.OpenKey("ListView\\SortMode", true));
    EXPECT_EQ(reg.CurrentPath, "Software\\Harbeck\\Common\\ListView\\SortMode");
    reg.WriteInteger("KXMain", 2);
    EXPECT_TRUE(reg.KeyExists("\\software\\harbeck\\common\\listview"));
    // Relative to the open SortMode key, where no Columns exists.
    EXPECT_FALSE(reg.KeyExists("Columns"));
    ASSERT_TRUE(reg.OpenKey("\\Software\\Harbeck\\Common\\ListView", false));
    EXPECT_TRUE(reg.HasSubKeys());
    reg.CreateKey("Columns");
    // Differs from "Columns" only in letter case, so no second key is made.
    reg.CreateKey("columns");
    reg.CreateKey("Alpha");
    TStringList keys;
    reg.GetKeyNames(&keys);
    // Sorted by name, each in the case it was first created with.
    EXPECT_EQ(namesOf(keys), (std::vector<std::string>{"Alpha", "Columns", "SortMode"}));
    // Writing without an open key fails.
    reg.CloseKey();
    EXPECT_THROW(reg.WriteString("x", "y"), ERegistryException);
    // With no key open, reading a string gives empty, but writing throws.
    EXPECT_EQ(reg.ReadString("x"), "");
}

TEST_F(RegistryTest, DeletingKeysAndValues) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\App\\Sub\\Deeper", true));
    reg.WriteString("v", "1");
    ASSERT_TRUE(reg.OpenKey("\\Software\\App", false));
    reg.WriteString("Keep", "yes");
    reg.WriteString("Drop", "no");
    EXPECT_TRUE(reg.DeleteValue("DROP"));
    EXPECT_FALSE(reg.DeleteValue("Drop"));
    // Case folds here too, and the whole subtree goes with the key, Deeper included.
    EXPECT_TRUE(reg.DeleteKey("sub"));
    EXPECT_FALSE(reg.DeleteKey("Sub"));
    EXPECT_FALSE(reg.KeyExists("\\Software\\App\\Sub\\Deeper"));
    EXPECT_EQ(reg.ReadString("Keep"), "yes");
    EXPECT_FALSE(reg.DeleteKey("\\"));  // the root stays
    // A deleted open key can no longer be written.
    EXPECT_TRUE(reg.DeleteKey("\\Software\\App"));
    EXPECT_THROW(reg.WriteString("Keep", "again"), ERegistryException);
}

TEST_F(RegistryTest, ReadOnlyKeysAndSeparateRoots) {
    {
        TRegistry reg;
        reg.RootKey = HKEY_CLASSES_ROOT;
        ASSERT_TRUE(reg.OpenKey("\\.kxa", true));
        // The empty name is the key's default value.
        reg.WriteString("", "Corvane.Account");
    }
    TRegistry reg;
    EXPECT_FALSE(reg.KeyExists("\\.kxa"));  // not in the current user's root
    reg.RootKey = HKEY_CLASSES_ROOT;
    // No key is open, so the relative name resolves from the root.
    ASSERT_TRUE(reg.OpenKeyReadOnly(".kxa"));
    EXPECT_EQ(reg.ReadString(""), "Corvane.Account");
    EXPECT_THROW(reg.WriteString("", "x"), ERegistryException);
    EXPECT_FALSE(reg.OpenKeyReadOnly("\\.missing"));
    TRegistry readOnly(KEY_READ);
    readOnly.RootKey = HKEY_CLASSES_ROOT;
    // An object made with KEY_READ cannot create a key.
    EXPECT_FALSE(readOnly.OpenKey("\\NewKey", true));
    // Only the lock and the classes root's file: the failed create and the read-only lookups in
    // the current user's root wrote nothing.
    EXPECT_EQ(folderEntries(), (std::vector<std::string>{".lock", "HKEY_CLASSES_ROOT.txt"}));
}

// A root left with no key has no file, and a store left with no file has
// neither its lock file nor its folder; the next change makes them again.
TEST_F(RegistryTest, AnEmptiedStoreLeavesNothingBehind) {
    TRegistry machine;
    machine.RootKey = HKEY_LOCAL_MACHINE;
    ASSERT_TRUE(machine.OpenKey("\\software\\Maker\\Uninstall\\Product", true));
    machine.WriteString("DisplayName", "Product");
    machine.CloseKey();
    TRegistry user;
    ASSERT_TRUE(user.OpenKey("\\Software\\Maker", true));
    user.CloseKey();
    EXPECT_EQ(folderEntries(), (std::vector<std::string>{".lock", "HKEY_CURRENT_USER.txt", "HKEY_LOCAL_MACHINE.txt"}));
    // The machine's keys go: its file goes; the user's stay.
    EXPECT_TRUE(machine.DeleteKey("\\software"));
    EXPECT_EQ(folderEntries(), (std::vector<std::string>{".lock", "HKEY_CURRENT_USER.txt"}));
    EXPECT_FALSE(machine.KeyExists("\\software"));
    // The last root emptied: nothing of the store is left.
    EXPECT_TRUE(user.DeleteKey("\\Software"));
    struct stat st;
    // stat fails because the store folder itself was removed.
    EXPECT_NE(::stat(folder_.c_str(), &st), 0);
    // And it is there again for the next change.
    ASSERT_TRUE(user.OpenKey("\\Software\\Maker", true));
    user.WriteString("Name", "x");
    EXPECT_EQ(folderEntries(), (std::vector<std::string>{".lock", "HKEY_CURRENT_USER.txt"}));
    EXPECT_EQ(user.ReadString("Name"), "x");
}

TEST_F(RegistryTest, DoubleByteNamesWithABackslashByteStayWhole) {
    // "ソフト" is 83 5C 83 74 83 67: its first character ends in the byte of "\".
    TRegistry reg;
    // The 5C byte inside the first character must not split the path there.
    ASSERT_TRUE(reg.OpenKey("\\ソフト\\設定", true));
    reg.WriteString("表示", "はい");
    ASSERT_TRUE(reg.OpenKey("\\ソフト", false));
    TStringList keys;
    reg.GetKeyNames(&keys);
    EXPECT_EQ(namesOf(keys), std::vector<std::string>{"設定"});
    // Letter case is folded on single-byte characters only: "ア" (83 41)
    // and "ャ" (83 61) differ in their second byte by the case bit.
    ASSERT_TRUE(reg.OpenKey("\\ア", true));
    // Folding would make these two names equal, so a key must not be found.
    EXPECT_FALSE(reg.KeyExists("\\ャ"));
    TRegistry other;
    // A second object reads the name and value back from the file whole.
    ASSERT_TRUE(other.OpenKey("\\ソフト\\設定", false));
    EXPECT_EQ(other.ReadString("表示"), "はい");
}

TEST_F(RegistryTest, TheStoreIsPlainTextWrittenWholeOrNotAtAll) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\App", true));
    reg.WriteString("", "default");
    reg.WriteString("Line", "a\r\nb%");
    reg.WriteInteger("N", -1);
    reg.WriteBinaryData("B", "\x0A\xFF", 2);
    ASSERT_TRUE(reg.OpenKey("\\Software\\Empty", true));
    // A header line, then each key in brackets, the root "[]" and the in-between "Software"
    // included. The default value is "@", and a string's CR, LF and "%" are written as %0D, %0A
    // and %25. The integer -1 is stored as the unsigned 32-bit 4294967295, and binary data as hex.
    EXPECT_EQ(fileText("HKEY_CURRENT_USER"),
              "CORVANE-REGISTRY 1\n"
              "[]\n"
              "[Software]\n"
              "[Software\\App]\n"
              "@=S:default\n"
              "\"Line\"=S:a%0D%0Ab%25\n"
              "\"N\"=D:4294967295\n"
              "\"B\"=B:0AFF\n"
              "[Software\\Empty]\n");
    // Saving leaves no temporary file beside the store.
    EXPECT_EQ(folderEntries(), (std::vector<std::string>{".lock", "HKEY_CURRENT_USER.txt"}));
    // A file that is not a store is neither read nor overwritten.
    WriteNative(folder_ + "/HKEY_LOCAL_MACHINE.txt", "something else\n");
    TRegistry machine;
    machine.RootKey = HKEY_LOCAL_MACHINE;
    // The file lacks the store's header line, so the open with create fails and the file keeps its
    // text.
    EXPECT_FALSE(machine.OpenKey("\\Software", true));
    std::ifstream in(folder_ + "/HKEY_LOCAL_MACHINE.txt");
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, "something else");
}

TEST(RegistryStore, FolderFollowsTheEnvironment) {
    ScopedEnv env;
    // nullptr unsets the variable, so the XDG one decides.
    env.Set("CORVANE_REGISTRY_DIR", nullptr);
    env.Set("XDG_CONFIG_HOME", "/x/config");
    EXPECT_EQ(winreg::StoreFolder(), "/x/config/corvane/registry");
    EXPECT_EQ(winreg::StoreFile(HKEY_LOCAL_MACHINE), "/x/config/corvane/registry/HKEY_LOCAL_MACHINE.txt");
    // A relative one does not count: the store goes below the home.
    env.Set("XDG_CONFIG_HOME", "x/config");
    env.Set("HOME", "/h");
    EXPECT_EQ(winreg::StoreFolder(), "/h/.config/corvane/registry");
    env.Set("CORVANE_REGISTRY_DIR", "/y/reg");
    EXPECT_EQ(winreg::StoreFolder(), "/y/reg");
    // A handle that is no known root has no file.
    EXPECT_EQ(winreg::StoreFile(reinterpret_cast<HKEY>(42)), "");
}

// A key of many values and subkeys: names found without letter case after
// additions and deletions, the first-written order kept through a save
// and a load.
TEST(RegistryStore, ManyNamesAreFoundAfterChangesAndKeepTheirOrder) {
    // Works on the tree in memory, with no store folder or file.
    winreg::Hive hive;
    winreg::Key* k = hive.Create({"Software", "Many"});
    for (int i = 0; i < 3000; ++i) k->SetValue("Value" + std::to_string(i), {REG_SZ, std::to_string(i)});
    // Matches Value7 by folding case: the data changes, while the name and the place at index 7
    // stay as first written.
    k->SetValue("VALUE7", {REG_SZ, "seven"});  // the same value, in other letters
    EXPECT_TRUE(k->DeleteValue("value10"));
    EXPECT_FALSE(k->DeleteValue("value10"));
    // A value deleted and written again goes to the end of the list.
    k->SetValue("Value10", {REG_SZ, "again"});  // back, now at the end
    for (int i = 0; i < 500; ++i) hive.Create({"Software", "Sub" + std::to_string(i), "Leaf"});
    EXPECT_TRUE(hive.Delete({"software", "SUB3"}));
    EXPECT_EQ(hive.Find({"SOFTWARE", "sub3"}), nullptr);
    ASSERT_NE(hive.Find({"software", "sub499", "LEAF"}), nullptr);

    winreg::Hive loaded;
    // The text the hive saves is read back into a new hive.
    ASSERT_TRUE(winreg::Hive::Parse(hive.Serialize(), loaded));
    const winreg::Key* m = loaded.Find({"software", "many"});
    ASSERT_NE(m, nullptr);
    // 3000 written; VALUE7 only replaced one, and value10 was deleted and then added again, so the
    // count is still 3000.
    ASSERT_EQ(m->values.size(), 3000u);
    EXPECT_EQ(m->values[7].first, "Value7");
    EXPECT_EQ(m->FindValue("value7")->data, "seven");
    EXPECT_EQ(m->values.back().first, "Value10");
    EXPECT_EQ(m->FindValue("VALUE10")->data, "again");
    EXPECT_EQ(m->FindValue("value2999")->data, "2999");
    EXPECT_EQ(m->FindValue("value3000"), nullptr);
    EXPECT_EQ(loaded.Find({"Software", "Sub3"}), nullptr);
    EXPECT_NE(loaded.Find({"Software", "Sub4", "Leaf"}), nullptr);
    // The loaded hive saves to the same text, so order and names survive the round trip.
    EXPECT_EQ(loaded.Serialize(), hive.Serialize());
}
