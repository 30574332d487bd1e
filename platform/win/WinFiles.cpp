/*
 * Maps the Windows CopyFile and MoveFile calls onto the winfs file functions, answering FALSE for
 * a null path and turning their bool results into TRUE or FALSE.
 */
#include "WinFiles.h"

#include "FileSystem.h"

BOOL CopyFile(const char* existingFileName, const char* newFileName, BOOL failIfExists) {
    if (!existingFileName || !newFileName) return FALSE;
    return winfs::CopyFile(existingFileName, newFileName, failIfExists != FALSE) ? TRUE : FALSE;
}

BOOL MoveFile(const char* existingFileName, const char* newFileName) {
    if (!existingFileName || !newFileName) return FALSE;
    return winfs::Rename(existingFileName, newFileName, false) ? TRUE : FALSE;
}
