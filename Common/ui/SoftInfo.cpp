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

void TSoftInfo::OpenHomePage() {
    ShellExecute(nullptr, "open", HomePage.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void TSoftInfo::OpenReportPage() {
    AnsiString page = HomePage + "support/bugreport.htm";
    ShellExecute(nullptr, "open", page.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void TSoftInfo::OpenMailTo() {
    AnsiString mailto = AnsiString("mailto:") + SupportAddress;
    ShellExecute(nullptr, "open", mailto.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void TSoftInfo::ShowHelp(const AnsiString& TopicID) {
    AnsiString folder = programFolder();
    AnsiString program = folder + "Help.EXE";
    AnsiString params;
    if (!TopicID.IsEmpty()) params = AnsiString(" \"") + TopicID + "\"";
    ShellExecute(nullptr, "open", program.c_str(), TopicID.IsEmpty() ? nullptr : params.c_str(), folder.c_str(),
                 SW_SHOWNORMAL);
}
