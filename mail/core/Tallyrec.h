// The log manager library "Tallyrec.dll" as the mail program sees it: its
// seven operations, called through the names below once LoadTallyrec has
// loaded the library from the program's folder. The program does not
// start when the library cannot be loaded.
//
// Texts are NUL-terminated Shift_JIS; a handle is a 32-bit number (0: none).
#pragma once
#include <cstdint>
#include <string>

extern "C" {
typedef int32_t (*TTallyrecCreate)(const char* dataPath, const char* fileName);
typedef int32_t (*TTallyrecDelete)(int32_t handle);
typedef int32_t (*TTallyrecAddLog)(int32_t handle, const char* group, const char* line);
typedef uint32_t (*TTallyrecGetLogSize)(int32_t handle, const char* group);
typedef int32_t (*TTallyrecGetLog)(int32_t handle, const char* group, char* buffer);
typedef int32_t (*TTallyrecLogExists)(int32_t handle, const char* group);
typedef int32_t (*TTallyrecGroupLog)(int32_t handle);
typedef int32_t (*TTallyrecHold)(int32_t handle, int32_t hold);
}

// Opens a handle on the store fileName ("kx.log") in the data folder.
extern TTallyrecCreate tallyrec_Create;
// Closes a handle.
extern TTallyrecDelete tallyrec_Delete;
// Appends a line to a group (the mail's GlobalID), in call order.
extern TTallyrecAddLog tallyrec_AddLog;
// The byte count of the group's text; the caller's buffer for
// tallyrec_GetLog is that count plus 3 bytes.
extern TTallyrecGetLogSize tallyrec_GetLogSize;
// Copies the group's whole log into the buffer (a line per logged line,
// each followed by "\r\n", then a NUL); false on failure.
extern TTallyrecGetLog tallyrec_GetLog;
// Whether the group has a line.
extern TTallyrecLogExists tallyrec_LogExists;
// Takes the data folder's GlobalID + ".tlog" files into the store, each
// once.
extern TTallyrecGroupLog tallyrec_GroupLog;
// With hold 1, keeps the store open and locked for this handle until it is
// called with 0 (or the handle is closed), so that a run of lines costs a
// write each; false when it cannot. Optional: a library without it leaves
// it failing quietly, and every line then locks the store on its own.
extern TTallyrecHold tallyrec_Hold;

// The library's file name, looked for in the program's folder.
extern const char* const TallyrecFileName;

// Loads the library from folder (Shift_JIS, the program's folder) and binds
// the seven operations. On failure the operations stay unbound, message
// holds the text to show before the program gives up (Shift_JIS), and
// false is returned. Loading again after a success does nothing.
bool LoadTallyrec(const std::string& folder, std::string& message);
// Whether the library is loaded.
bool TallyrecLoaded();
// Unbinds the operations and unloads the library.
void UnloadTallyrec();
