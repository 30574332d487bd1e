#include "GZipLibrary.h"

bool TGZipLibrary::Load(const std::string& folder) {
    unpack_ = nullptr;
    pack_ = nullptr;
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
    return true;
}

bool TGZipLibrary::Decompress(const std::string& gzipPath, const std::string& plainPath) const {
    return unpack_ && unpack_(gzipPath.c_str(), plainPath.c_str()) == 1;
}

bool TGZipLibrary::Compress(const std::string& plainPath, const std::string& gzipPath, int level) const {
    return pack_ && pack_(plainPath.c_str(), gzipPath.c_str(), level) == 1;
}
