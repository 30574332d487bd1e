/*
 * Copies gzip data from file to file through zlib. inflateInto and deflateInto stream 64 KB chunks
 * between two descriptors. The three public calls open the source as a regular file, write into an
 * AsideFile beside the destination, and rename it in only when the whole stream succeeded.
 * UnpackFileWatched passes a Bound, so each written piece is checked against a byte limit and a
 * callback, and the reason for a stop is recorded. On failure the AsideFile destructor closes and
 * removes the private file, so the destination keeps its old contents.
 */
#include "GZipCodec.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace gzipcodec {
namespace {

// Size of each input and output buffer; inflateInto and deflateInto each keep two of these on the
// stack, 128 KB in all.
constexpr size_t kChunk = 65536;

// Reads up to len bytes (fewer only at the end of the file); -1 on failure.
ssize_t readSome(int fd, unsigned char* buf, size_t len) {
    size_t got = 0;
    while (got < len) {
        ssize_t n = ::read(fd, buf + got, len - got);
        if (n < 0) {
            // An interrupted read is retried rather than reported as failure.
            if (errno == EINTR) continue;
            return -1;
        }
        // End of file: the short count lets deflateInto tell that the source is used up and choose
        // Z_FINISH.
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

bool writeAll(int fd, const unsigned char* buf, size_t len) {
    while (len > 0) {
        ssize_t n = ::write(fd, buf, len);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A write that accepts nothing would loop forever, so it counts as failure.
        if (n == 0) return false;
        buf += n;
        len -= static_cast<size_t>(n);
    }
    return true;
}

// The destination under a private name beside it, renamed in by Commit;
// removed when not committed.
class AsideFile {
public:
    ~AsideFile() { Discard(); }

    bool Create(const std::string& target) {
        target_ = target;
        std::random_device rd;
        std::mt19937 gen(rd());
        static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
        // Up to 100 names are tried; only a name collision (EEXIST) moves on to the next, and any
        // other open error gives up at once.
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = target + ".tmp" + std::to_string(::getpid()) + "-";
            // Six characters drawn from 36 letters and digits; the pid in the name keeps processes
            // apart, and the random part keeps repeated calls apart.
            for (int i = 0; i < 6; ++i) name += kLetters[gen() % (sizeof kLetters - 1)];
            // 0666 less the umask, as a file created in place would get.
            int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0) {
                fd_ = fd;
                temp_ = name;
                return true;
            }
            if (errno != EEXIST) return false;
        }
        return false;
    }
    int Fd() const { return fd_; }

    bool Commit() {
        if (fd_ < 0) return false;
        // fsync comes before rename so the data is on disk before the name points at it; a failed
        // fsync skips the rename.
        bool ok = ::fsync(fd_) == 0;
        // A file replaced keeps its permission bits.
        struct stat st;
        // When no destination exists yet (stat fails), the file keeps the mode open gave it.
        if (ok && ::stat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            ok = ::fchmod(fd_, st.st_mode & 07777) == 0;
        if (::close(fd_) != 0) ok = false;
        // Cleared even when close failed, so Discard does not close the descriptor a second time.
        fd_ = -1;
        if (ok) ok = ::rename(temp_.c_str(), target_.c_str()) == 0;
        // Clearing temp_ after the rename stops the destructor's Discard from unlinking the file
        // that now bears the target name.
        if (ok) temp_.clear();
        return ok;
    }

    // A second call finds fd_ at -1 and temp_ empty, and does nothing.
    void Discard() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        if (!temp_.empty()) ::unlink(temp_.c_str());
        temp_.clear();
    }

private:
    std::string target_;
    std::string temp_;
    int fd_ = -1;
};

// The source opened for reading; a folder or other non-file is refused.
int openSource(const std::string& src) {
    int fd = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    // The type is checked on the open descriptor, so the file tested is the one that is read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Per-call state that UnpackFileWatched lends to inflateInto: the limit and watch go in, the
// running total and the reason for stopping come out.
struct Bound {
    long long limit = -1;  // bytes the output may hold; negative: any
    Watch watch = nullptr;
    void* context = nullptr;
    long long written = 0;
    Unpacked why = Unpacked::Failed;  // set when the bound stopped it
};

bool inflateInto(int in, int out, Bound* bound = nullptr) {
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    // 16 + window bits: the gzip wrapper only (no raw or zlib data).
    if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK) return false;
    unsigned char inBuf[kChunk];
    unsigned char outBuf[kChunk];
    bool ok = true;
    bool inMember = false;  // a member begun and not yet ended
    bool sawMember = false;
    for (;;) {
        ssize_t n = readSome(in, inBuf, sizeof inBuf);
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0) break;
        zs.next_in = inBuf;
        zs.avail_in = static_cast<uInt>(n);
        // Until the chunk is used up and zlib holds back no more output.
        do {
            if (!inMember) {
                // Bytes after a member's end begin the next member.
                if (sawMember && inflateReset(&zs) != Z_OK) {
                    ok = false;
                    break;
                }
                inMember = true;
                sawMember = true;
            }
            zs.next_out = outBuf;
            zs.avail_out = sizeof outBuf;
            int r = inflate(&zs, Z_NO_FLUSH);
            size_t made = sizeof outBuf - zs.avail_out;
            if (bound && made > 0) {
                // Checked before the piece is written, so the output never exceeds limit: with
                // limit 100000 and 65536 already written, a full 65536-byte piece would reach
                // 131072, so it stops with nothing more written.
                if (bound->limit >= 0 && bound->written + static_cast<long long>(made) > bound->limit) {
                    bound->why = Unpacked::TooLarge;
                    ok = false;
                    break;
                }
            }
            // After a failed write the bytes are still counted below, but the watch is skipped and
            // the loop ends; why stays Failed.
            if (made > 0 && !writeAll(out, outBuf, made)) ok = false;
            if (bound && made > 0) {
                bound->written += static_cast<long long>(made);
                if (ok && bound->watch && !bound->watch(bound->context, bound->written)) {
                    bound->why = Unpacked::Stopped;
                    ok = false;
                    break;
                }
            }
            // Z_STREAM_END ends one member; if input remains, the next pass resets zlib for the
            // following member.
            if (r == Z_STREAM_END) inMember = false;
            else if (r == Z_BUF_ERROR) break;  // wants more input
            else if (r != Z_OK) ok = false;
        } while (ok && (zs.avail_in > 0 || (inMember && zs.avail_out == 0)));
        if (!ok) break;
    }
    inflateEnd(&zs);
    // An empty source is no gzip file; one ending inside a member is cut short.
    return ok && sawMember && !inMember;
}

bool deflateInto(int in, int out, int level) {
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    // 16 + MAX_WBITS makes deflate write a gzip header and trailer; memory level 8 is zlib's
    // default.
    if (deflateInit2(&zs, level, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    unsigned char inBuf[kChunk];
    unsigned char outBuf[kChunk];
    bool ok = true;
    bool end = false;
    while (ok && !end) {
        ssize_t n = readSome(in, inBuf, sizeof inBuf);
        if (n < 0) {
            ok = false;
            break;
        }
        // A short read marks the end. A source whose size is an exact multiple of 65536 ends with
        // a zero-byte read, which still passes Z_FINISH with no input to close the stream.
        end = static_cast<size_t>(n) < sizeof inBuf;
        zs.next_in = inBuf;
        zs.avail_in = static_cast<uInt>(n);
        int flush = end ? Z_FINISH : Z_NO_FLUSH;
        int r;
        do {
            zs.next_out = outBuf;
            zs.avail_out = sizeof outBuf;
            r = deflate(&zs, flush);
            // Only Z_STREAM_ERROR is treated as failure; other return codes let the loop go on.
            if (r == Z_STREAM_ERROR) {
                ok = false;
                break;
            }
            size_t made = sizeof outBuf - zs.avail_out;
            if (made > 0 && !writeAll(out, outBuf, made)) {
                ok = false;
                break;
            }
        } while (zs.avail_out == 0 || (flush == Z_FINISH && r != Z_STREAM_END));
    }
    deflateEnd(&zs);
    return ok;
}

}  // namespace

bool UnpackFile(const std::string& src, const std::string& dst) {
    if (src.empty() || dst.empty()) return false;
    int in = openSource(src);
    if (in < 0) return false;
    AsideFile out;
    // Short-circuit order: nothing is inflated unless the aside file exists, and Commit runs only
    // after a complete stream; otherwise out's destructor removes the partial file.
    bool ok = out.Create(dst) && inflateInto(in, out.Fd()) && out.Commit();
    ::close(in);
    return ok;
}

Unpacked UnpackFileWatched(const std::string& src, const std::string& dst, long long limit, Watch watch,
                           void* context) {
    if (src.empty() || dst.empty()) return Unpacked::Failed;
    int in = openSource(src);
    if (in < 0) return Unpacked::Failed;
    Bound bound;
    bound.limit = limit;
    bound.watch = watch;
    bound.context = context;
    AsideFile out;
    bool ok = out.Create(dst) && inflateInto(in, out.Fd(), &bound) && out.Commit();
    ::close(in);
    if (ok) return Unpacked::Done;
    // Stays Failed unless inflateInto recorded TooLarge or Stopped; a failed Create, read, write
    // or Commit keeps that default.
    return bound.why;
}

bool PackFile(const std::string& src, const std::string& dst, int level) {
    // -1 is zlib's default level; any other value outside 0 to 9 is refused before a file is
    // touched.
    if (src.empty() || dst.empty() || level < -1 || level > 9) return false;
    int in = openSource(src);
    if (in < 0) return false;
    AsideFile out;
    bool ok = out.Create(dst) && deflateInto(in, out.Fd(), level) && out.Commit();
    ::close(in);
    return ok;
}

}  // namespace gzipcodec
