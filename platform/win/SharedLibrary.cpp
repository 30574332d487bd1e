/*
 * Opens a library with dlopen and binds its operations by name, gathering the names dlsym cannot
 * resolve in missing_ and the loader's error text in reason_; Load runs Open, the caller's bindAll
 * and, on failure, Close as one step. Paths stay in Shift_JIS and become UTF-8 only for the dlopen
 * call.
 */
#include "SharedLibrary.h"

#include <dlfcn.h>

#include "Cp932.h"

bool TSharedLibrary::Open(const std::string& folder, const char* fileName) {
    Close();
    // Folder "lib" with "x.so" gives "lib/x.so"; folder "" gives "./x.so".
    path_ = folder.empty() ? std::string("./") : folder;
    if (path_.back() != '/') path_ += '/';
    path_ += fileName;
    handle_ = ::dlopen(cp932::toUtf8(path_).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_) return true;
    const char* why = ::dlerror();
    reason_ = why ? cp932::fromUtf8(why) : std::string();
    return false;
}

void TSharedLibrary::Close() {
    if (handle_) ::dlclose(handle_);
    handle_ = nullptr;
    missing_.clear();
    reason_.clear();
}

void* TSharedLibrary::Symbol(const char* name) {
    void* p = handle_ ? ::dlsym(handle_, name) : nullptr;
    if (!p) {
        if (!missing_.empty()) missing_ += ", ";
        missing_ += name;
    }
    return p;
}

bool TSharedLibrary::Load(const std::string& folder, const char* fileName, const std::function<bool()>& bindAll,
                          const std::string& cannotOpen, const std::string& cannotBind, std::string& message) {
    message.clear();
    if (IsOpen()) return true;
    if (!Open(folder, fileName)) {
        message = cannotOpen + "\r\n" + path_;
        if (!reason_.empty()) message += "\r\n" + reason_;
        return false;
    }
    if (bindAll()) return true;
    message = cannotBind + "\r\n" + path_ + "\r\n" + missing_;
    // The message is built first because Close clears missing_.
    Close();
    return false;
}
