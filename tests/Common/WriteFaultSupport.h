// A disk that refuses writes, for the tests: while a WriteFaults object
// lives, every write through the file layer to a file whose path holds a
// given part fails with ENOSPC, nothing written. Writes over bytes the
// file already holds fail too: a full file system that copies on write
// needs new room for them as much as for an append. With InPlaceOnly,
// only those writes over bytes the file holds fail (the appends go on).
// One object at a time.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "FileDescriptors.h"

namespace write_fault {

class WriteFaults {
public:
    enum Which { Every, InPlaceOnly };
    explicit WriteFaults(const std::string& pathPart, Which which = Every) {
        Part() = pathPart;
        InPlace() = which == InPlaceOnly;
        Failed() = 0;
        winfs::SetWriteFault(&Fault);
    }
    ~WriteFaults() { winfs::SetWriteFault(nullptr); }
    WriteFaults(const WriteFaults&) = delete;
    WriteFaults& operator=(const WriteFaults&) = delete;
    // The writes failed so far.
    int FailedWrites() const { return Failed(); }

private:
    static std::string& Part() {
        static std::string part;
        return part;
    }
    static bool& InPlace() {
        static bool inPlace = false;
        return inPlace;
    }
    static std::atomic<int>& Failed() {
        static std::atomic<int> failed{0};
        return failed;
    }
    static int Fault(int fd, off_t at, size_t len) {
        char path[4096];
        const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof(path) - 1);
        if (n <= 0 || std::string(path, static_cast<size_t>(n)).find(Part()) == std::string::npos) return 0;
        if (InPlace()) {
            struct stat st {};
            const off_t from = at >= 0 ? at : ::lseek(fd, 0, SEEK_CUR);
            if (::fstat(fd, &st) != 0 || from < 0 || from + static_cast<off_t>(len) > st.st_size) return 0;
        }
        ++Failed();
        return ENOSPC;
    }
};

}  // namespace write_fault
