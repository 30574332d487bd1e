#include "DebugLog.h"

#include <string>

#include "FileHandle.h"
#include "WinDefs.h"

void _AddLog(const Str& fileName, const Str& line) {
    winfs::File file;
    if (!file.Open(fileName.c_str(), winfs::File::AppendCreate)) {
        ::MessageBox(nullptr, "_AddLog file open failed", "", MB_ICONINFORMATION);
        return;
    }
    // The line and its end in one write at the end of the file.
    std::string bytes(line.GetData(), static_cast<size_t>(line.Length()));
    bytes += "\r\n";
    file.Write(bytes);
}
