/*
 * Fills the registry paths and support addresses in the constructor and opens them through the
 * shell. The three Open methods all pass through OpenAddress, which returns true on success. On
 * failure it shows a message naming the address and the kind of program. ShowHelp starts the help
 * program from the executable's folder.
 */
#include "SoftInfo.h"

#include "Forms.h"
#include "ShellApi.h"
#include "SpecialFolders.h"
#include "SysUtils.h"

namespace {

// The running program's folder (Application->ExeName, or the running
// program itself when no name is set).
AnsiString programFolder() {
    AnsiString exe = Application->ExeName;
    if (exe.IsEmpty()) exe = AnsiString(winfs::ExecutablePath());
    return ExtractFilePath(exe);
}

}  // namespace

TSoftInfo::TSoftInfo() {
    RegistryBase = "\\Software\\Oxleyforge\\";
    CommonKey = RegistryBase + "Common\\";
    HomePage = "https://www.oxleyforge.example/";
    SupportAddress = "support@oxleyforge.example";
}

bool TSoftInfo::OpenAddress(const AnsiString& Address, const AnsiString& What) {
    // ShellExecute reports success with a value above 32; anything at or below 32 is a failure.
    if (ShellExecute(nullptr, "open", Address.c_str(), nullptr, nullptr, SW_SHOWNORMAL) > 32) return true;
    Application->MessageBox((What + "を起動できませんでした。\n次のアドレスを" + What + "で開いてください。\n" + Address).c_str(),
                            "", MB_OK | MB_ICONEXCLAMATION);
    return false;
}

bool TSoftInfo::OpenHomePage() { return OpenAddress(HomePage, "ブラウザ"); }

bool TSoftInfo::OpenReportPage() { return OpenAddress(HomePage + "support/bugreport.htm", "ブラウザ"); }

bool TSoftInfo::OpenMailTo() { return OpenAddress(AnsiString("mailto:") + SupportAddress, "メールソフト"); }

void TSoftInfo::ShowHelp(const AnsiString& TopicID) {
    AnsiString folder = programFolder();
    AnsiString program = folder + "Help.EXE";
    AnsiString params;
    if (!TopicID.IsEmpty()) params = AnsiString(" \"") + TopicID + "\"";
    // The program's folder is also the working directory; an empty topic passes no parameters.
    ShellExecute(nullptr, "open", program.c_str(), TopicID.IsEmpty() ? nullptr : params.c_str(), folder.c_str(),
                 SW_SHOWNORMAL);
}
