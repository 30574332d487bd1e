// The progress window library "Gaugeon.dll" as the mail program sees it:
// its five operations, called through the names below once LoadGaugeon has
// loaded the library from the program's folder. Until then every operation
// does nothing (no handle, no window, the work callback is not run).
//
// Texts are NUL-terminated Shift_JIS; a handle is a 32-bit number (0: none).
#pragma once
#include <cstdint>
#include <string>

extern "C" {
typedef void (*TGaugeonCallback)();
typedef int32_t (*TGaugeonCreateForm)(void* owner);
typedef void (*TGaugeonSetApplicationHandle)(void* application);
typedef void (*TGaugeonProgressProcedure)(int32_t handle, const char* caption, const char* message,
                                          int32_t maximum, int32_t reserved1, int32_t reserved2,
                                          TGaugeonCallback work, TGaugeonCallback finish);
typedef void (*TGaugeonSetPosition)(int32_t handle, int32_t position);
typedef void (*TGaugeonTerminate)(int32_t handle);
}

// A progress window owned by owner (the window's QWidget, or null).
extern TGaugeonCreateForm gaugeon_Create_Form;
// The application the progress windows belong to.
extern TGaugeonSetApplicationHandle gaugeon_SetApplicationHandle;
// Shows the window with caption and message and a bar of 0..maximum, runs
// work, then finish, and returns after both have returned.
extern TGaugeonProgressProcedure gaugeon_ProgressProcedure;
// Moves the bar to position.
extern TGaugeonSetPosition gaugeon_SetPosition;
// Closes the window and frees the handle.
extern TGaugeonTerminate gaugeon_Terminate;

// The library's file name, looked for in the program's folder.
extern const char* const GaugeonFileName;

// Loads the library from folder (Shift_JIS) and binds the five operations.
// On failure they stay unbound, message holds the reason (Shift_JIS) and
// false is returned. Loading again after a success does nothing.
bool LoadGaugeon(const std::string& folder, std::string& message);
// Whether the library is loaded.
bool GaugeonLoaded();
// Unbinds the operations and unloads the library.
void UnloadGaugeon();
