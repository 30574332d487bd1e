// The callers' side of "gzip.dll": the library opened by its file name
// from a folder (the program's own, as the system's loader looks there
// first) and its two operations bound by the names that keep their
// ordinals. Paths are Shift_JIS.
#pragma once
#include <cstdint>
#include <functional>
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

    // How a watched unpacking ended.
    enum class Unpacked { Done, Failed, Stopped, TooLarge };
    // Unpacks like Decompress, writing at most limit bytes (negative: no
    // bound) and asking watch (when given), with the bytes written so far,
    // after each piece whether to go on; it is called on the unpacking
    // thread. Anything but Done leaves the plain file untouched. A library
    // without this operation unpacks with ordinal 1 and is held to the
    // limit afterwards (the watch is then asked once, at the end).
    Unpacked DecompressWatched(const std::string& gzipPath, const std::string& plainPath, long long limit,
                               const std::function<bool(long long written)>& watch) const;

private:
    typedef int32_t (*UnpackFn)(const char*, const char*);
    typedef int32_t (*PackFn)(const char*, const char*, int32_t);
    typedef int32_t (*WatchFn)(void*, int64_t);
    typedef int32_t (*WatchedFn)(const char*, const char*, int64_t, WatchFn, void*);
    TSharedLibrary library_;
    UnpackFn unpack_ = nullptr;
    PackFn pack_ = nullptr;
    WatchedFn watched_ = nullptr;
    std::string error_;
};
