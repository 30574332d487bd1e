/*
 * Decodes the install and uninstall option blocks at fixed offsets and writes the uninstall block
 * back, so the record carries the container's values.
 */
#include "TaskOptions.h"

#include <cstring>

#include "TaskRecordList.h"

TInstallOptions InstallOptions = {};
TUninstallOptions UninstallOptions = {};

void TInstallOptions::Read(const char* p) {
    taskrecord::ReadText(DefaultFolder, sizeof DefaultFolder, p);
    // The two flag bytes sit between 256-byte text fields: DefaultFolder fills 0 to 255, Program
    // starts at 258, and Parameters runs from 514 to 769.
    ClosePrograms = static_cast<std::uint8_t>(p[256]);
    OfferStart = static_cast<std::uint8_t>(p[257]);
    taskrecord::ReadText(Program, sizeof Program, p + 258);
    taskrecord::ReadText(Parameters, sizeof Parameters, p + 514);
}

void TUninstallOptions::Read(const char* p) {
    std::memcpy(Kept, p, sizeof Kept);
    RunUninstallProgram = static_cast<std::uint8_t>(p[514]);
    taskrecord::ReadText(UninstallProgram, sizeof UninstallProgram, p + 515);
    taskrecord::ReadText(Parameters, sizeof Parameters, p + 771);
    ClosePrograms = static_cast<std::uint8_t>(p[1027]);
}

// Each field is copied raw rather than through SetText, so Kept goes back byte for byte and each
// text field keeps the NUL termination Read gave it.
void TUninstallOptions::Write(char* p) const {
    std::memcpy(p, Kept, sizeof Kept);
    p[514] = static_cast<char>(RunUninstallProgram);
    std::memcpy(p + 515, UninstallProgram, sizeof UninstallProgram);
    std::memcpy(p + 771, Parameters, sizeof Parameters);
    p[1027] = static_cast<char>(ClosePrograms);
}
