// "Launch.exe": starts an install from a distribution folder. It unpacks
// the packed Setup lying beside it ("Setup.gz") into "Setup.exe" in the
// same folder and starts that, with no arguments, from that folder.
// While it runs, a second Launch only says so and ends.
#include <string>

#include "Companion.h"
#include "FileSystem.h"
#include "GZipLibrary.h"
#include "NamedMutex.h"
#include "ProgramStart.h"

int main() {
    winfs::NamedMutex running("Tarrow Running");
    if (running.AlreadyExisted()) {
        companion::ShowInfo("Tarrowはすでに起動しています");
        return 1;
    }
    // The folder Launch itself lies in, not the working folder: the
    // archive is unpacked and Setup started in the same place.
    const std::string native = companion::OwnFolder();
    std::string folder;
    if (native.empty() || !companion::ToSystemPath(native, folder)) {
        companion::ShowInfo("Launchのフォルダが見つかりません");
        return 1;
    }
    TGZipLibrary gzip;
    if (!gzip.Load(folder)) {
        companion::ShowInfo((std::string("gzip.dllを読み込めません\n") + gzip.Error()).c_str());
        return 1;
    }
    const std::string setup = folder + "Setup.exe";
    if (!gzip.Decompress(folder + "Setup.gz", setup)) {
        companion::ShowInfo("Setup.gzを解凍できません");
        return 1;
    }
    std::string why;
    if (!winfs::SetPermissions(setup, 0755) ||
        !winproc::StartProgram(native + "Setup.exe", {}, native, &why)) {
        companion::ShowInfo((std::string("Setup.exeを起動できません\n") + why).c_str());
        return 1;
    }
    return 0;
}
