// The gzip format (RFC 1952) from file to file, on on-disk (UTF-8) paths.
// The destination is written beside itself under a private name, flushed
// and renamed in: it is either left as it was or replaced by the complete
// result, never left half written.
#pragma once
#include <string>

namespace gzipcodec {

// Unpacks the gzip file src into dst (one or more members one after the
// other, every member's check sum and length checked). False when src
// cannot be read, is no gzip file, is cut short or holds anything after
// its last member, or dst cannot be written; dst is then untouched.
bool UnpackFile(const std::string& src, const std::string& dst);

// How a watched unpacking ended.
enum class Unpacked { Done, Failed, Stopped, TooLarge };

// Told after each piece of the plain file is written, with the bytes
// written so far; false stops the unpacking.
typedef bool (*Watch)(void* context, long long written);

// UnpackFile that writes at most limit bytes (a negative limit: no bound)
// and asks watch (when given) after each piece whether to go on. Anything
// but Done leaves dst untouched and nothing of the unpacking behind.
Unpacked UnpackFileWatched(const std::string& src, const std::string& dst, long long limit, Watch watch,
                           void* context);

// Packs the plain file src into the gzip file dst at a compression level
// of 0 (stored) to 9 (smallest), or -1 for zlib's default. False when the
// level is out of range, src cannot be read or dst cannot be written; dst
// is then untouched.
bool PackFile(const std::string& src, const std::string& dst, int level);

}  // namespace gzipcodec
