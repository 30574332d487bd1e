// The callers' side of "gzip.dll": the library opened by its file name
// from a folder (the program's own, as the system's loader looks there
// first) and its two operations bound by the names that keep their
// ordinals. Paths are Shift_JIS.
#pragma once
#include <cstdint>
#include <string>

#include "SharedLibrary.h"

class TGZipLibrary {
public:
    // The library's file name.
    static constexpr const char* FileName = "gzip.dll";
    // The level Setup packs with.
    static constexpr int BestCompression = 9;

    // Opens folder + "gzip.dll" and binds both operations; false when the
    // file cannot be loaded or lacks one of them (Error() tells which).
    bool Load(const std::string& folder);
    bool IsLoaded() const { return unpack_ != nullptr && pack_ != nullptr; }
    // What kept Load from succeeding (Shift_JIS).
    const std::string& Error() const { return error_; }

    // Ordinal 1: unpacks the gzip file into the plain file, replacing it.
    // True only when the plain file is complete.
    bool Decompress(const std::string& gzipPath, const std::string& plainPath) const;
    // Ordinal 2: packs the plain file into the gzip file at the level.
    // True only when the gzip file is complete.
    bool Compress(const std::string& plainPath, const std::string& gzipPath, int level = BestCompression) const;

private:
    typedef int32_t (*UnpackFn)(const char*, const char*);
    typedef int32_t (*PackFn)(const char*, const char*, int32_t);
    TSharedLibrary library_;
    UnpackFn unpack_ = nullptr;
    PackFn pack_ = nullptr;
    std::string error_;
};
