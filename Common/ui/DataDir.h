// TDataDir: the path of a program's data folder in the registry, the
// start-up check that the folder holds its files (with the folder chooser
// when it does not), and the move of the data to another folder. Its one
// panel (PanelMain) is lent to another window: the options dialog docks it
// as its data-folder page.
//
// A program uses a subclass that names the registry key (GetRegistryKey)
// and reacts to a move (DataPathChanged). The key is read through
// GetRegistryKey when the form's OnCreate runs: a subclass calls DoCreate()
// at the end of its constructor; otherwise the first call that needs the
// key does.
#pragma once
#include "ExtCtrls.h"
#include "FormsUI.h"
#include "StdCtrls.h"

class TDataDir : public TForm {
public:
    // Text: the data folder shown in EDDataPath ("" when only the checks
    // are wanted).
    TDataDir(TComponent* AOwner, const AnsiString& Text);
    ~TDataDir() override;
    AnsiString ClassName() const override { return "TDataDir"; }

    // RegistryKey from GetRegistryKey; an empty key is reported.
    void FormCreate(TObject* Sender);
    // Takes PanelMain back.
    void FormDestroy(TObject* Sender);
    // PanelMain fills the parent and moves into it (when one is given).
    void SetPanelParent(TWinControl* Parent);
    void PanelLeftResize(TObject* Sender);

    // The folder in "DataPath" (with a trailing "/"): a missing value gives
    // DefaultDir, which is then stored; an empty one gives DefaultDir and
    // stays as it is.
    AnsiString GetDataPath(const AnsiString& DefaultDir);
    // Stores the folder (a trailing "/" added) as "DataPath".
    void SetDataPath(const AnsiString& Dir);
    // Every file of the comma text FileList exists in Dir.
    bool HasDataFiles(const AnsiString& Dir, const AnsiString& FileList);
    // The start-up check: true when the data folder holds every listed file,
    // after the user chose one when it did not; false when the user gave up.
    bool CheckDataPath(const AnsiString& DefaultDir, const AnsiString& FileList);
    // Copies the whole tree of Src, every file and subfolder, into Dst
    // (Control disabled meanwhile) and returns Dst with a trailing "/", or
    // "" when nothing was moved: the same folder, a destination inside Src,
    // a destination that already holds one of Src's entries, a destination
    // another program holds (with a lock file, the destination's lock is
    // taken before anything is copied, and kept by a move that succeeds:
    // the program then holds both folders until it ends), or a copy that
    // failed or differs from its source (then everything copied is removed
    // again). The entries get their own names only once the whole tree is
    // copied. The source's data is never changed; with a marker file
    // (GetMovedFileName) the source gets the marker naming Dst once the
    // entries are in, and a marker in Dst goes.
    //
    // The move stays recorded (registry value "DataPathMoving") until
    // SetDataPath makes Dst the data folder: until then the copies in Dst
    // are the move's, and RemoveUnfinishedMove takes them back.
    AnsiString MoveDataFolder(const AnsiString& Src, const AnsiString& Dst, TControl* Control);
    // A recorded move that did not end with its destination as the data
    // folder (the process was killed or the move failed) is taken back:
    // the marker it left in the data folder (naming the destination; taken
    // away under that folder's lock, and nothing is taken back while
    // another program holds the folder), the entries it made in the
    // destination and its private folder there are removed. A move whose destination became the data folder only
    // loses its private folder. Then the record goes. True when nothing of
    // a move is left (or none was recorded). Called at start-up, before
    // the data folder is checked, while no other process of the program
    // runs. With a lock file, the destination's lock is taken first: a
    // destination another program holds (it started on the copies) is
    // left as it is (false), and one taken back is let go again, its lock
    // file removed.
    bool RemoveUnfinishedMove();
    // Chooses the destination, moves, and records the new folder.
    void ButtonMoveClick(TObject* Sender);

    // The registry key (under HKEY_CURRENT_USER) of "DataPath".
    virtual AnsiString GetRegistryKey();
    // Called after a move was done and recorded.
    virtual void DataPathChanged(const AnsiString& NewDir);

    // ---- Holding a data folder ----
    // A program whose subclass names a lock file here holds its data
    // folder for itself while it runs: an exclusive lock on that file in
    // the folder (winfs::ExclusiveFileLock), which the same program of any
    // user on any machine sharing the folder finds taken. "" (this class):
    // no lock. The file is no data: a move neither copies it nor counts
    // it as present in the destination.
    virtual AnsiString GetLockFileName();
    enum TFolderClaim {
        fcHeld,     // this process holds the folder (now or from before)
        fcInUse,    // another program holds it
        fcNoLocks,  // its file system does not lock: nobody can hold it
        fcFailed,   // the lock file cannot be made or opened
    };
    // Takes the folder's lock for this process until it ends (or
    // ReleaseFolder). Reason: the system's reason for all but fcHeld.
    // Without a lock file name: fcHeld.
    TFolderClaim ClaimFolder(const AnsiString& Dir, AnsiString& Reason);
    // Lets go of the folder's lock; with RemoveFile the lock file goes
    // first, while still held (the folder is left as before the claim).
    void ReleaseFolder(const AnsiString& Dir, bool RemoveFile);
    // The lock file's path in Dir.
    AnsiString LockFilePath(const AnsiString& Dir);

    // ---- A folder the data moved away from ----
    // A program whose subclass names a marker file here has a move leave
    // it in its source once the destination holds the whole data (written
    // aside and renamed in, under the locks the move holds), naming the
    // new folder, so that a program started on the old copy learns where
    // the data went (MovedTo) instead of working on it. A move into a
    // folder that holds a marker removes it in the same step: the folder
    // holds the data again. A move taken back (RemoveUnfinishedMove)
    // removes the marker it left in the data folder. "" (this class): no
    // marker. Like the lock file, the marker is no data: a move neither
    // copies it nor counts it as present in the destination.
    virtual AnsiString GetMovedFileName();
    // Whether Dir holds the marker; To: the folder it names ("" when it
    // cannot be read). Read it under the folder's lock.
    bool IsMovedAway(const AnsiString& Dir, AnsiString& To);

    TPanel* PanelMain;
    TPanel* PanelRight;
    TButton* ButtonMove;
    TPanel* PanelLeft;
    TEdit* EDDataPath;

    AnsiString RegistryKey;

private:
    // Removes the marker of Dir when it names To (a move to To taken back).
    bool removeMarkerNaming(const AnsiString& Dir, const AnsiString& To);
    bool writeMoveRecord(const AnsiString& Dst);
    // The destination of the recorded move, "" when none.
    AnsiString pendingMove();
};
