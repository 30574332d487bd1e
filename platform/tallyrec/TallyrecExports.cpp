// The seven operations the mail program imports. A handle is a positive
// 32-bit number naming an open store; 0 is no handle. Texts are
// NUL-terminated Shift_JIS.
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "TallyrecStore.h"

// Exported with plain C names and default visibility so the mail program can look each operation
// up by name.
#define TALLYREC_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// One open store and the state its calls share. lock makes calls on the same handle run one at a
// time, while other handles run on.
struct Handle {
    Handle(const std::string& folder, const std::string& name) : store(folder, name) {}
    tallyrec::Store store;
    std::mutex lock;
    // The text measured by the last GetLogSize, handed out by the GetLog of
    // the same group that follows it: the caller's buffer was sized for it,
    // even when lines were added in between.
    bool measured = false;
    std::string measuredGroup;
    std::string measuredText;
};

std::mutex gTableLock;
// A call that already found its handle keeps it alive after tallyrec_Delete erases it; the store
// closes when the last shared_ptr lets go.
std::map<int32_t, std::shared_ptr<Handle>> gHandles;
int32_t gLastHandle = 0;

std::shared_ptr<Handle> find(int32_t h) {
    std::lock_guard<std::mutex> g(gTableLock);
    auto it = gHandles.find(h);
    return it == gHandles.end() ? nullptr : it->second;
}

std::string text(const char* s) { return s ? std::string(s) : std::string(); }

}  // namespace

TALLYREC_EXPORT int32_t tallyrec_Create(const char* dataPath, const char* fileName) {
    auto handle = std::make_shared<Handle>(text(dataPath), text(fileName));
    std::lock_guard<std::mutex> g(gTableLock);
    do {
        // Wraps from INT32_MAX back to 1, so no handle is 0 or negative, and skips numbers still
        // open: after 2147483647 comes 1, or 2 if 1 is taken.
        gLastHandle = gLastHandle >= INT32_MAX ? 1 : gLastHandle + 1;
    } while (gHandles.count(gLastHandle) != 0);
    gHandles[gLastHandle] = handle;
    return gLastHandle;
}

TALLYREC_EXPORT int32_t tallyrec_Delete(int32_t h) {
    std::lock_guard<std::mutex> g(gTableLock);
    return gHandles.erase(h) ? 1 : 0;
}

TALLYREC_EXPORT int32_t tallyrec_AddLog(int32_t h, const char* group, const char* line) {
    auto handle = find(h);
    if (!handle) return 0;
    std::lock_guard<std::mutex> g(handle->lock);
    return handle->store.AddLog(text(group), text(line)) ? 1 : 0;
}

TALLYREC_EXPORT int32_t tallyrec_Hold(int32_t h, int32_t hold) {
    auto handle = find(h);
    if (!handle) return 0;
    std::lock_guard<std::mutex> g(handle->lock);
    return handle->store.Hold(hold != 0) ? 1 : 0;
}

TALLYREC_EXPORT uint32_t tallyrec_GetLogSize(int32_t h, const char* group) {
    auto handle = find(h);
    if (!handle) return 0;
    std::lock_guard<std::mutex> g(handle->lock);
    std::vector<std::string> lines;
    // A group that cannot be read measures as 0, the same as an empty group.
    handle->measured = handle->store.ReadGroup(text(group), lines);
    handle->measuredGroup = text(group);
    handle->measuredText = handle->measured ? tallyrec::Store::JoinLines(lines) : std::string();
    // The size leaves out the NUL that tallyrec_GetLog adds: lines "ab" and "c" give 7
    // ("ab\r\nc\r\n").
    return static_cast<uint32_t>(handle->measuredText.size());
}

TALLYREC_EXPORT int32_t tallyrec_GetLog(int32_t h, const char* group, char* buffer) {
    auto handle = find(h);
    if (!handle || !buffer) return 0;
    std::lock_guard<std::mutex> g(handle->lock);
    std::string out;
    // Otherwise the group is read afresh; a failed read returns 0 and leaves the buffer untouched.
    if (handle->measured && handle->measuredGroup == text(group)) {
        out.swap(handle->measuredText);
    } else {
        std::vector<std::string> lines;
        if (!handle->store.ReadGroup(text(group), lines)) return 0;
        out = tallyrec::Store::JoinLines(lines);
    }
    // A measurement serves one GetLog only; the next call without a new GetLogSize reads the store
    // again.
    handle->measured = false;
    handle->measuredText.clear();
    // buffer must hold out.size() + 1 bytes, that is the last GetLogSize result + 1 when the
    // measured text is handed out.
    std::memcpy(buffer, out.data(), out.size());
    buffer[out.size()] = '\0';
    return 1;
}

TALLYREC_EXPORT int32_t tallyrec_LogExists(int32_t h, const char* group) {
    auto handle = find(h);
    if (!handle) return 0;
    std::lock_guard<std::mutex> g(handle->lock);
    return handle->store.LogExists(text(group)) ? 1 : 0;
}

TALLYREC_EXPORT int32_t tallyrec_GroupLog(int32_t h) {
    auto handle = find(h);
    if (!handle) return 0;
    std::lock_guard<std::mutex> g(handle->lock);
    // Also 1 when there was no file to take in (GroupLog gives 0).
    return handle->store.GroupLog() >= 0 ? 1 : 0;
}
