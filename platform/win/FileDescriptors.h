// Descriptor-level file calls on Shift_JIS paths: open(2), fopen(3),
// stat(2)/lstat(2) and whole transfers on an open descriptor.
//
// Who may include this: the file layer's own units (platform/) and the
// tests and benchmarks (tests/, bench/). Programs and libraries reach
// files through FileHandle.h and FileSystem.h only and never hold a bare
// descriptor; scripts/test.sh refuses this header anywhere else.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>

namespace winfs {

// Whole transfers on an open descriptor, resumed after EINTR; false and
// errno on failure. A write that takes nothing fails with ENOSPC.
// Reads to the end of the file, appending what it reads to out.
bool ReadToEnd(int fd, std::string& out);
// Writes all the bytes at the descriptor's offset.
bool WriteAll(int fd, std::string_view data);
// pread(2) of exactly len bytes at offset at; the end of the file before
// them fails with EIO.
bool ReadAt(int fd, char* buf, size_t len, off_t at);
// pwrite(2) of len bytes at offset at; *done (when given) tells how many
// made it, also on failure.
bool WriteAt(int fd, const char* buf, size_t len, off_t at, size_t* done = nullptr);

// For the tests: a fault the writes above (and so every write of File and
// of the whole-file calls) run into. Called before each write with the
// descriptor, the offset (-1: at the descriptor's offset) and the length;
// a result other than 0 fails the write with that errno, nothing written.
// nullptr (the default) for none.
using WriteFault = int (*)(int fd, off_t at, size_t len);
void SetWriteFault(WriteFault fault);

// open(2) on the on-disk name (close-on-exec added); -1 and errno on failure.
int Open(std::string_view cp932Path, int flags, int mode = 0666);
// fopen(3) on the on-disk name; nullptr on failure.
FILE* FOpen(std::string_view cp932Path, const char* mode);

// stat(2) (follows links) and lstat(2) (the link itself).
bool Stat(std::string_view cp932Path, struct stat& st);
bool LStat(std::string_view cp932Path, struct stat& st);

// Removes everything inside the open folder: sub-folders are opened
// without following links and emptied first; links and files are
// unlinked. What cannot be removed is passed over.
void EmptyFolder(int folderFd);

}  // namespace winfs
