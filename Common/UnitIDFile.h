// A counter kept in a text file: the first line holds the next number to
// hand out in decimal; further lines stay as they are. The caller creates
// the file with its first number.
#pragma once
#include "Classes.h"

class TIDFile : public TObject {
public:
    // Maximum: the highest number handed out before the count starts again
    // at 0; 0 for no maximum.
    explicit TIDFile(int Maximum);
    ~TIDFile() override;
    AnsiString ClassName() const override { return "TIDFile"; }

    // The number in the file, which then holds the next one; -1 (after a
    // box, the file unchanged) when it cannot be read or holds no number.
    // The file is replaced by write-and-rename, so it always holds either
    // the old or the new count; a file that cannot be saved throws
    // EFCreateError, as saving a string list does. The private files of
    // rewrites that processes now gone left beside it are removed first.
    int CreateNewNumID(const AnsiString& FileName);

private:
    int Max;
};
