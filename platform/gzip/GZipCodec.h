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

// Packs the plain file src into the gzip file dst at a compression level
// of 0 (stored) to 9 (smallest), or -1 for zlib's default. False when the
// level is out of range, src cannot be read or dst cannot be written; dst
// is then untouched.
bool PackFile(const std::string& src, const std::string& dst, int level);

}  // namespace gzipcodec
