// The option blocks of the task container "Setup.itk" and the uninstall
// record "Setup.utk", and the process-wide values Setup reads them into:
// InstallOptions from the container; UninstallOptions from the container
// in the install mode and from the record in the uninstall mode.
#pragma once
#include <cstdint>

struct TInstallOptions {
    static constexpr int Size = 770;
    char DefaultFolder[256];     // offered on the folder page (may hold a path macro)
    std::uint8_t ClosePrograms;  // non-zero: close the install close list's programs first
    std::uint8_t OfferStart;     // non-zero: the last page offers to start the program
    char Program[256];           // the installed program (may hold a path macro)
    char Parameters[256];        // its parameters, used as they stand
    // The fields from the block's bytes (Size of them).
    void Read(const char* p);
};

struct TUninstallOptions {
    static constexpr int Size = 1028;
    char Kept[514];                    // not read; carried from container to record unchanged
    std::uint8_t RunUninstallProgram;  // non-zero: run the uninstall program first and wait
    char UninstallProgram[256];        // expanded in place during the install
    char Parameters[256];              // used as they stand
    std::uint8_t ClosePrograms;        // non-zero: close the uninstall close list's programs first
    void Read(const char* p);
    // The block's bytes (Size of them).
    void Write(char* p) const;
};

extern TInstallOptions InstallOptions;
extern TUninstallOptions UninstallOptions;
