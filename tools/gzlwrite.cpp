// gzlwrite: writes a data archive "Install.gzl" from plain files, for the
// distribution build and the tests (the installer only reads archives).
//
//   gzlwrite [-LEVEL] ARCHIVE FILE...
//
// LEVEL is the gzip compression level, 0 to 9 (default 9). Each file
// becomes one entry under its plain file name (Shift_JIS, at most 63
// bytes), with its modification time and its bytes packed in the gzip
// format; a file of 4 GB or more is refused (an entry's gzip length, by
// which the reader bounds it, is kept modulo 4 GB). Layout (integers little-endian):
//
//   header  0  2  "ZL"
//           2  2  0 (not read)
//           4  4  entry count (int32)
//           8  4  0 (not read)
//   entry   0 64  name, NUL-terminated, NUL-padded
//          64  4  time, seconds since 1970-01-01 00:00 UTC (int32)
//          68  4  size of the data (int32)
//          72  -  data: the file in the gzip format
//
// The archive is written beside itself and renamed in; on any failure
// nothing is written and the program ends with 1.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Cp932.h"
#include "FileHandle.h"
#include "FileSystem.h"
#include "GZipCodec.h"

namespace {

constexpr size_t kNameField = 64;

void putInt32(std::string& out, int64_t v) {
    uint32_t u = static_cast<uint32_t>(static_cast<int32_t>(v));
    for (int i = 0; i < 4; ++i) out += static_cast<char>((u >> (8 * i)) & 0xFF);
}

// Whether an on-disk path has a Shift_JIS form that names it again.
bool hasSystemForm(const std::string& native) { return cp932::toUtf8(cp932::fromUtf8(native)) == native; }

// The archive is written beside itself, flushed and renamed in (the
// layer's ReplacementFile), readable by all.
bool writeAside(const std::string& target, const std::string& data) {
    const std::string cp932Target = cp932::fromUtf8(target);
    return winfs::ReplaceFileContents(cp932Target, data) && winfs::SetPermissions(cp932Target, 0644);
}

// The private folder of a run (Shift_JIS path), removed when the run ends.
struct Scratch {
    std::string folder;
    ~Scratch() {
        if (folder.empty()) return;
        winfs::RemoveFile(folder + "/entry.gz");
        winfs::RemoveFolder(folder);
    }
};

int fail(const std::string& what) {
    std::fprintf(stderr, "gzlwrite: %s\n", what.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    int level = 9;
    int first = 1;
    if (argc > 1 && argv[1][0] == '-' && argv[1][1] >= '0' && argv[1][1] <= '9' && argv[1][2] == '\0') {
        level = argv[1][1] - '0';
        first = 2;
    }
    if (argc - first < 1) return fail("usage: gzlwrite [-LEVEL] ARCHIVE FILE...");
    const std::string archive = argv[first];
    std::vector<std::string> files(argv + first + 1, argv + argc);
    if (!hasSystemForm(archive)) return fail(archive + ": the path has no Shift_JIS form");

    // Each entry's data is packed in a private folder of this run.
    Scratch scratch;
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp");
    if (!hasSystemForm(base)) return fail("no temporary folder: " + base + " has no Shift_JIS form");
    const std::string folder = winfs::MakePrivateFolder(cp932::fromUtf8(base) + "/gzlwrite-");
    if (folder.empty()) return fail("no temporary folder: " + std::string(std::strerror(errno)));
    scratch.folder = folder;
    const std::string packed = winfs::NativePath(folder + "/entry.gz");

    std::string out = "ZL";
    out.append(2, '\0');
    putInt32(out, static_cast<int64_t>(files.size()));
    out.append(4, '\0');
    std::set<std::string> names;
    for (const std::string& file : files) {
        size_t slash = file.rfind('/');
        const std::string plain = slash == std::string::npos ? file : file.substr(slash + 1);
        const std::string name = cp932::fromUtf8(plain);
        if (plain.empty() || plain == "." || plain == ".." || cp932::toUtf8(name) != plain)
            return fail(file + ": not a plain file name in Shift_JIS");
        if (name.size() >= kNameField) return fail(file + ": the name is longer than 63 bytes");
        if (!names.insert(name).second) return fail(file + ": a second entry of the same name");
        winfs::FileStatus st;
        if (!winfs::NativeStatusOf(file, st) || !st.isRegular) return fail(file + ": no such file");
        // An entry declares its size by its gzip length, which is kept
        // modulo 4 GB: the reader bounds the unpacking by it.
        if (st.size >= (1LL << 32)) return fail(file + ": 4 GB or larger, more than an entry can declare");
        // Whole seconds, rounded down as the system's seconds are.
        const long long mtime =
            st.modifiedNs >= 0 ? st.modifiedNs / 1000000000LL : -((-st.modifiedNs + 999999999LL) / 1000000000LL);
        if (mtime < INT32_MIN || mtime > INT32_MAX) return fail(file + ": its time does not fit the archive");
        std::string data;
        winfs::File packedFile;
        if (!gzipcodec::PackFile(file, packed, level) || !packedFile.OpenNative(packed, winfs::File::ReadOnly) ||
            !packedFile.ReadToEnd(data))
            return fail(file + ": cannot be packed");
        if (data.size() > static_cast<size_t>(INT32_MAX)) return fail(file + ": too large");
        std::string field = name;
        field.resize(kNameField, '\0');
        out += field;
        putInt32(out, static_cast<int64_t>(mtime));
        putInt32(out, static_cast<int64_t>(data.size()));
        out += data;
    }
    if (!writeAside(archive, out)) return fail(archive + ": cannot be written: " + std::strerror(errno));
    return 0;
}
