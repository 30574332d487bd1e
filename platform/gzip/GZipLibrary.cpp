/*
 * Loads the gzip library from a folder and calls its exports through function pointers. Load must
 * succeed before the other calls do anything. It resets every pointer, binds the two required
 * exports, and only then binds the optional watched one. DecompressWatched uses the watched export
 * when it is bound. Otherwise it falls back to Decompress, checking the limit and asking the watch
 * once on the finished file.
 */
#include "GZipLibrary.h"

#include "FileHandle.h"
#include "FileSystem.h"

bool TGZipLibrary::Load(const std::string& folder) {
    // Reset first so that a failed reload leaves IsLoaded false rather than pointing into a closed
    // library.
    unpack_ = nullptr;
    pack_ = nullptr;
    watched_ = nullptr;
    error_.clear();
    if (!library_.Open(folder, FileName)) {
        error_ = library_.Path() + ": " + library_.Reason();
        return false;
    }
    UnpackFn unpack = nullptr;
    PackFn pack = nullptr;
    library_.Bind("gzip_ordinal_1", unpack);
    library_.Bind("gzip_ordinal_2", pack);
    if (!unpack || !pack) {
        error_ = library_.Path() + ": " + library_.Missing();
        library_.Close();
        return false;
    }
    unpack_ = unpack;
    pack_ = pack;
    // Optional: a library with only the two ordinals still serves.
    library_.Bind("gzip_unpack_watched", watched_);
    return true;
}

bool TGZipLibrary::Decompress(const std::string& gzipPath, const std::string& plainPath) const {
    return unpack_ && unpack_(gzipPath.c_str(), plainPath.c_str()) == 1;
}

bool TGZipLibrary::Compress(const std::string& plainPath, const std::string& gzipPath, int level) const {
    return pack_ && pack_(plainPath.c_str(), gzipPath.c_str(), level) == 1;
}

TGZipLibrary::Unpacked TGZipLibrary::DecompressWatched(const std::string& gzipPath, const std::string& plainPath,
                                                       long long limit,
                                                       const std::function<bool(long long)>& watch) const {
    if (watched_) {
        // Adapts the std::function to the C callback: the export receives relay's address as its
        // context and hands it back to Call.
        struct Relay {
            const std::function<bool(long long)>* watch;
            static int32_t Call(void* self, int64_t written) {
                const Relay* r = static_cast<const Relay*>(self);
                return (*r->watch)(static_cast<long long>(written)) ? 1 : 0;
            }
        } relay{&watch};
        switch (watched_(gzipPath.c_str(), plainPath.c_str(), limit, watch ? &Relay::Call : nullptr, &relay)) {
        case 1: return Unpacked::Done;
        case 2: return Unpacked::Stopped;
        case 3: return Unpacked::TooLarge;
        default: return Unpacked::Failed;
        }
    }
    // Ordinal 1 writes the whole file: it is measured after.
    if (!Decompress(gzipPath, plainPath)) return Unpacked::Failed;
    winfs::FileStatus st;
    const bool known = winfs::StatusOf(plainPath, st);
    // When a limit is set, a size that cannot be read counts as too large, since it cannot be
    // shown to fit.
    if (limit >= 0 && (!known || st.size > limit)) {
        winfs::RemoveFile(plainPath);
        return Unpacked::TooLarge;
    }
    if (watch && !watch(known ? st.size : 0)) {
        winfs::RemoveFile(plainPath);
        return Unpacked::Stopped;
    }
    return Unpacked::Done;
}
