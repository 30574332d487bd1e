// Files dropped from the desktop onto a window (the shell's drag and drop
// of files, not the dragging between controls of DragDrop.h).
//
// A TFileDrop makes its target control (a form, usually) accept drops of
// local files: a drag from the file manager that carries at least one
// local file is accepted over the target and every control in it that does
// not take drops itself; on the drop, OnDropFiles hears the paths of the
// dropped local files (Shift_JIS, absolute), in the order the desktop
// listed them. Items of the drag that are not local files (web links...)
// are left out.
//
//     FileDrop = new TFileDrop(this);
//     FileDrop->OnDropFiles = [this](TStrings* Files) { DropFiles(Files); };
#pragma once
#include <functional>

#include "Classes.h"
#include "Component.h"

class QMimeData;
class QObject;
class TWinControl;

typedef std::function<void(TStrings* Files)> TDropFilesEvent;

class TFileDrop : public TComponent {
public:
    // Owned by the target; accepts drops from now on.
    explicit TFileDrop(TWinControl* Target);
    ~TFileDrop() override;
    AnsiString ClassName() const override { return "TFileDrop"; }

    // Delivers a list of dropped files as a drop does (fires OnDropFiles
    // when the list is not empty).
    void DropFiles(TStrings* Files);
    // The local files of a drag's data, in order; false when it has none.
    static bool LocalFiles(const QMimeData* Data, TStrings* Files);

    TDropFilesEvent OnDropFiles;

private:
    QObject* filter_;
};
