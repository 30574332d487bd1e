// The two operations of "gzip.dll", bound by the callers under the names
// that keep their ordinals: gzip_ordinal_1 unpacks, gzip_ordinal_2 packs.
// Paths are NUL-terminated Shift_JIS. Each returns 1 when the destination
// is complete and 0 on any failure (the destination then untouched).
#include <cstdint>
#include <string>

#include "Cp932.h"
#include "GZipCodec.h"

#define GZIP_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The on-disk name of a Shift_JIS path; false for a missing path or one
// holding bytes with no Unicode form (it would name another file).
bool nativePath(const char* cp932Path, std::string& native) {
    if (!cp932Path || !*cp932Path || !cp932::isValid(cp932Path)) return false;
    native = cp932::toUtf8(cp932Path);
    return true;
}

}  // namespace

GZIP_EXPORT int32_t gzip_ordinal_1(const char* gzipPath, const char* plainPath) {
    std::string src, dst;
    if (!nativePath(gzipPath, src) || !nativePath(plainPath, dst)) return 0;
    return gzipcodec::UnpackFile(src, dst) ? 1 : 0;
}

GZIP_EXPORT int32_t gzip_ordinal_2(const char* plainPath, const char* gzipPath, int32_t level) {
    std::string src, dst;
    if (!nativePath(plainPath, src) || !nativePath(gzipPath, dst)) return 0;
    return gzipcodec::PackFile(src, dst, level) ? 1 : 0;
}

// Beside the two operations: unpacking with a bound and a watch, for the
// archive reader (Setup). Returns 1 done, 0 failed, 2 stopped by the
// watch, 3 beyond the limit (a negative limit: none); on anything but 1
// the destination is untouched.
GZIP_EXPORT int32_t gzip_unpack_watched(const char* gzipPath, const char* plainPath, int64_t limit,
                                        int32_t (*watch)(void*, int64_t), void* context) {
    std::string src, dst;
    if (!nativePath(gzipPath, src) || !nativePath(plainPath, dst)) return 0;
    struct Relay {
        int32_t (*watch)(void*, int64_t);
        void* context;
        static bool Call(void* self, long long written) {
            Relay* r = static_cast<Relay*>(self);
            return r->watch(r->context, static_cast<int64_t>(written)) != 0;
        }
    } relay{watch, context};
    switch (gzipcodec::UnpackFileWatched(src, dst, limit, watch ? &Relay::Call : nullptr, &relay)) {
    case gzipcodec::Unpacked::Done: return 1;
    case gzipcodec::Unpacked::Stopped: return 2;
    case gzipcodec::Unpacked::TooLarge: return 3;
    case gzipcodec::Unpacked::Failed: break;
    }
    return 0;
}
