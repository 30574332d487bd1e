/*
 * Reads file-type records field by field at fixed offsets and hands them to an owned TFileShell,
 * which registers or removes the type.
 */
#include "AssociateExtensionList.h"

#include "FileShell.h"
#include "SysUtils.h"

// Offsets follow the field sizes (32, 64, 64, 256, 256 bytes), so IconIndex sits at 672 and bytes
// 674 to 679 go unread.
void TAssociateExtension::Read(const char* p) {
    taskrecord::ReadText(Extension, sizeof Extension, p);
    taskrecord::ReadText(TypeName, sizeof TypeName, p + 32);
    taskrecord::ReadText(Description, sizeof Description, p + 96);
    taskrecord::ReadText(Command, sizeof Command, p + 160);
    taskrecord::ReadText(IconFile, sizeof IconFile, p + 416);
    IconIndex = taskrecord::ReadInt16(p + 672);
}

TAssociateExtensionList::TAssociateExtensionList() : shell_(new TFileShell) {}

TAssociateExtensionList::~TAssociateExtensionList() = default;

bool TAssociateExtensionList::LoadFromFile(const AnsiString& Path) {
    // Clearing first means a missing file leaves an empty list rather than the previous load.
    Clear();
    if (!FileExists(Path)) return false;
    return ReadRecords(Path);
}

bool TAssociateExtensionList::Associate(const TAssociateExtension* Item) {
    if (!Item) return false;
    return shell_->RegisterFileType(Item->Extension, Item->TypeName, Item->Description, Item->Command,
                                    Item->IconFile, Item->IconIndex);
}

bool TAssociateExtensionList::Unassociate(const TAssociateExtension* Item) {
    if (!Item) return false;
    return shell_->UnregisterFileType(Item->Extension, Item->TypeName);
}
