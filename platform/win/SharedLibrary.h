// A library of the program's own loaded at run time (the stand-in for
// LoadLibrary/GetProcAddress): opened from a folder by its file name, its
// operations bound by name, the missing ones named for the user.
#pragma once
#include <functional>
#include <string>

class TSharedLibrary {
public:
    TSharedLibrary() = default;
    ~TSharedLibrary() { Close(); }
    TSharedLibrary(const TSharedLibrary&) = delete;
    TSharedLibrary& operator=(const TSharedLibrary&) = delete;

    // Opens folder + fileName (folder "" is the current folder; a missing
    // "/" is added). False when it cannot, with the loader's reason in
    // Reason() (Shift_JIS).
    bool Open(const std::string& folder, const char* fileName);
    bool IsOpen() const { return handle_ != nullptr; }
    void Close();
    // The path Open used.
    const std::string& Path() const { return path_; }

    // Points target at the operation of that name; a missing one is added
    // to Missing() ("a, b") and leaves target as it was.
    template <class F>
    bool Bind(const char* name, F& target) {
        void* p = Symbol(name);
        if (!p) return false;
        target = reinterpret_cast<F>(p);
        return true;
    }
    const std::string& Missing() const { return missing_; }

    // Opens folder + fileName once and binds its operations with bindAll
    // (true when every one it needs is there); true at once when already
    // open. Otherwise the library is closed again, false, and message is
    // cannotOpen or cannotBind, then the path, then the loader's reason or
    // the missing names, a line each (CR LF).
    bool Load(const std::string& folder, const char* fileName, const std::function<bool()>& bindAll,
              const std::string& cannotOpen, const std::string& cannotBind, std::string& message);
    const std::string& Reason() const { return reason_; }

private:
    void* Symbol(const char* name);

    void* handle_ = nullptr;
    std::string path_;
    std::string missing_;
    std::string reason_;
};
