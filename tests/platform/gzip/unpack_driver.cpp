// A program of its own that unpacks an archive as Setup does: the scratch
// file goes into the process's own temporary folder, made as every
// program makes it ($TMPDIR). The tests run it as real processes and kill
// one in the middle of an entry.
//
//   unpack_driver ARCHIVE FOLDER [-hold]
//
// It prints "temp " and its temporary folder first. With -hold, after the
// first piece of each entry is written (the entry half unpacked, its
// scratch file in place) it prints "held " and the entry's name and waits
// for a line on its standard input. It ends with "done" (exit 0) or
// "status " and the number of the outcome (exit 1).
#include <cstdio>
#include <cstring>
#include <string>

#include "GZipLibrary.h"
#include "GzlArchive.h"
#include "SpecialFolders.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: unpack_driver ARCHIVE FOLDER [-hold]\n");
        return 2;
    }
    const bool hold = argc > 3 && std::strcmp(argv[3], "-hold") == 0;
    std::printf("temp %s\n", winfs::TempFolder().c_str());
    std::fflush(stdout);
    TGZipLibrary gzip;
    if (!gzip.Load(CORVANE_GZIP_DIR)) {
        std::printf("no gzip.dll: %s\n", gzip.Error().c_str());
        return 1;
    }
    TGzlEvents events;
    std::string entry;
    bool held = false;
    events.Entry = [&](const std::string& name) {
        entry = name;
        held = false;
        return true;
    };
    events.Piece = [&](long long) {
        if (!hold || held) return;
        held = true;
        std::printf("held %s\n", entry.c_str());
        std::fflush(stdout);
        char line[64];
        if (!std::fgets(line, sizeof line, stdin)) return;
    };
    const TGzlStatus status = UnpackGzlArchive(gzip, argv[1], argv[2], events);
    if (status != TGzlStatus::Done) {
        std::printf("status %d\n", static_cast<int>(status));
        return 1;
    }
    std::printf("done\n");
    return 0;
}
