#include "DebugLog.h"

#include <cstdio>

#include "FileSystem.h"
#include "WinDefs.h"

void _AddLog(const Str& fileName, const Str& line) {
    FILE* fp = winfs::FOpen(fileName.c_str(), "ab+");
    if (!fp) {
        ::MessageBox(nullptr, "_AddLog file open failed", "", MB_ICONINFORMATION);
        return;
    }
    std::fwrite(line.GetData(), 1, static_cast<size_t>(line.Length()), fp);
    std::fwrite("\r\n", 1, 2, fp);
    std::fclose(fp);
}
