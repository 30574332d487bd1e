/*
 * Builds the command line a later start hands to the running program, and writes it as the
 * hand-over file that replaces any earlier one.
 */
#include "KXInstance.h"

#include "FileSystem.h"
#include "ProcessArgs.h"

const char* const KXMutexName = "KX_Running";
const char* const KXCmdLineFileName = "KX.cl";

std::string HandOverLine(std::vector<std::string> Args, const std::string& Cwd) {
    // Only argument 1 is made absolute: "a.eml" with Cwd "/home/u" becomes "/home/u/a.eml", and an
    // empty Cwd leaves it relative.
    if (Args.size() > 1 && !Args[1].empty() && Args[1][0] != '/' && !Cwd.empty()) {
        std::string folder = Cwd;
        if (folder.back() != '/') folder += '/';
        Args[1] = folder + Args[1];
    }
    return winproc::QuotedCommandLine(Args);
}

bool WriteCommandLineFile(const AnsiString& Path, const AnsiString& Line) {
    winfs::ReplacementFile file;
    if (!file.Create(Path.std())) return false;
    if (!file.Write(Line.std() + "\r\n")) return false;
    return file.Commit();
}
