// Every modal box of the system goes through one dialog host. The program
// installs the Qt host; tests install a ScriptedDialogHost, which answers
// from a queue and records every box shown.
#pragma once
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "AnsiString.h"
#include "WinDefs.h"

class TForm;
class QPrinter;

// The print dialog's settings: the pages offered (MinPage..MaxPage) and
// the user's choice. PageNums: only FromPage..ToPage are printed. The
// caller prints the copies itself. FileName: a PDF file to print into
// instead of the printer chosen ("" = the printer as the dialog left it).
struct PrintDialogChoice {
    int MinPage = 1;
    int MaxPage = 1;
    int FromPage = 1;
    int ToPage = 1;
    bool PageNums = false;
    int Copies = 1;
    bool Collate = false;
    AnsiString FileName;
};

class DialogHost {
public:
    virtual ~DialogHost() = default;
    // Shows a message box; text and caption are Shift_JIS; flags are MB_*.
    // Returns the ID* of the button chosen.
    virtual int MessageBox(const AnsiString& text, const AnsiString& caption, UINT flags) = 0;
    // Lets the user pick a folder, starting at startFolder (Shift_JIS paths).
    // True with the chosen folder in folder; false when cancelled. Hosts
    // without a folder picker cancel.
    virtual bool SelectFolder(const AnsiString& title, const AnsiString& startFolder, AnsiString& folder) {
        (void)title;
        (void)startFolder;
        (void)folder;
        return false;
    }
    // Lets the user pick a file to open. filter is the class library's
    // "description|pattern|..." text; a name chosen without an extension
    // gets defaultExt. True with the chosen path (Shift_JIS) in fileName;
    // false when cancelled. Hosts without a file picker cancel.
    virtual bool OpenFile(const AnsiString& title, const AnsiString& filter, const AnsiString& defaultExt,
                          const AnsiString& initialDir, AnsiString& fileName) {
        (void)title;
        (void)filter;
        (void)defaultExt;
        (void)initialDir;
        (void)fileName;
        return false;
    }
    // Lets the user pick a file name to save under; as OpenFile, and the
    // dialog asks before an existing file is chosen when overwritePrompt.
    virtual bool SaveFile(const AnsiString& title, const AnsiString& filter, const AnsiString& defaultExt,
                          const AnsiString& initialDir, bool overwritePrompt, AnsiString& fileName) {
        (void)title;
        (void)filter;
        (void)defaultExt;
        (void)initialDir;
        (void)overwritePrompt;
        (void)fileName;
        return false;
    }
    // Runs the print dialog on printer with the pages of choice offered;
    // true with the user's choice in choice, false when cancelled. Hosts
    // without a print dialog cancel.
    virtual bool PrintDialog(QPrinter* printer, PrintDialogChoice& choice) {
        (void)printer;
        (void)choice;
        return false;
    }
    // Runs the modal loop of a form that TForm::ShowModal has shown and
    // returns its modal result (mrOk...). The default runs the window
    // layer's real loop. A host that returns 0 leaves the form to be
    // closed as by its close box.
    virtual int ShowModal(TForm* form);
};

// The real modal loop, installed by the window layer.
void SetModalFormRunner(int (*runner)(TForm* form));

// The host in force. Without an installed host, boxes are written to
// standard error and answered with their default button.
DialogHost& CurrentDialogHost();
// Installs a host (not owned); nullptr restores the fallback.
void SetDialogHost(DialogHost* host);

// The button a box gives when it is closed with Enter: its default button.
int DefaultAnswer(UINT flags);
// The button a box gives for Esc or its window's close box: キャンセル
// where the box has one, OK for a box with OK alone. 0 for a box that
// cannot be closed so (はい/いいえ, 中止/再試行/無視): Esc and a close
// do nothing (its window asks the window manager for no close box), and
// it stays until a button is chosen.
int EscapeAnswer(UINT flags);
// True when id (ID*) is one of the buttons of a box of flags.
bool HasButton(UINT flags, int id);

struct ShownMessageBox {
    AnsiString text;
    AnsiString caption;
    UINT flags;
    int answer;
    // Esc or close boxes that the box refused (it has no escape answer).
    int refusedCloses = 0;
};

class ScriptedDialogHost : public DialogHost {
public:
    int MessageBox(const AnsiString& text, const AnsiString& caption, UINT flags) override;

    // Queues the answer for the next box; a box with no queued answer gets
    // its default button. An answer that is no button of its box is
    // reported to OnWrongAnswer, and the box gives its default button.
    void Answer(int id) { answers_.push_back(id); }
    // Queues Esc (or the window's close box) for the next box: it gives
    // the box's EscapeAnswer; a box that has none stays (the refusal is
    // counted in refusedCloses) and takes the next answer queued.
    void AnswerEscape() { answers_.push_back(EscapeKey); }
    std::function<void(const std::string& why)> OnWrongAnswer;
    // Called for every box before it is answered (for asserting state at
    // the moment a box appears).
    std::function<void(const ShownMessageBox&)> OnShow;

    // Folder pickers: the next picker chooses folder, or is cancelled; a
    // picker with nothing queued is cancelled. Every picker shown is recorded.
    bool SelectFolder(const AnsiString& title, const AnsiString& startFolder, AnsiString& folder) override;
    void AnswerFolder(const AnsiString& folder) { folderAnswers_.push_back({true, folder}); }
    void CancelFolder() { folderAnswers_.push_back({false, AnsiString()}); }
    struct ShownFolderPicker {
        AnsiString title;
        AnsiString startFolder;
        bool chosen;
        AnsiString folder;
    };
    const std::vector<ShownFolderPicker>& FolderPickers() const { return folderPickers_; }

    // File pickers, the same way: the next one chooses fileName, or is
    // cancelled; every picker shown is recorded.
    bool OpenFile(const AnsiString& title, const AnsiString& filter, const AnsiString& defaultExt,
                  const AnsiString& initialDir, AnsiString& fileName) override;
    // Save pickers take their answers from the same queue (save is set).
    bool SaveFile(const AnsiString& title, const AnsiString& filter, const AnsiString& defaultExt,
                  const AnsiString& initialDir, bool overwritePrompt, AnsiString& fileName) override;
    void AnswerFile(const AnsiString& fileName) { fileAnswers_.push_back({true, fileName}); }
    void CancelFile() { fileAnswers_.push_back({false, AnsiString()}); }
    struct ShownFilePicker {
        AnsiString title;
        AnsiString filter;
        AnsiString defaultExt;
        AnsiString initialDir;
        AnsiString startName;
        bool chosen;
        AnsiString fileName;
        bool save = false;
        bool overwritePrompt = false;
    };
    const std::vector<ShownFilePicker>& FilePickers() const { return filePickers_; }

    // Print dialogs: the next one is answered with the copies, collation,
    // page choice and file name of answer (the pages offered stay the
    // caller's), or cancelled; one with nothing queued is cancelled. Every
    // dialog shown is recorded with the settings it was offered.
    bool PrintDialog(QPrinter* printer, PrintDialogChoice& choice) override;
    void AnswerPrint(const PrintDialogChoice& answer) { printAnswers_.push_back({true, answer}); }
    void CancelPrint() { printAnswers_.push_back({false, PrintDialogChoice()}); }
    struct ShownPrintDialog {
        PrintDialogChoice offered;
        bool chosen;
    };
    const std::vector<ShownPrintDialog>& PrintDialogs() const { return printDialogs_; }

    // Modal forms: each ShowModal hands the form (shown, its controls
    // reachable through FindComponent) to the next queued hook, which may
    // fill controls and click buttons, and returns a modal result, or 0 to
    // leave the result to the form. A form that has no result then is
    // closed as by its close box (mrCancel); so is a form with no hook
    // queued. Every form shown is recorded (the pointer is valid while
    // the form lives).
    typedef std::function<int(TForm* form)> ModalHook;
    int ShowModal(TForm* form) override;
    void AnswerModal(ModalHook hook) { modalHooks_.push_back(std::move(hook)); }
    void AnswerModal(int modalResult) {
        modalHooks_.push_back([modalResult](TForm*) { return modalResult; });
    }
    struct ShownForm {
        TForm* form;
        int answer;
    };
    const std::vector<ShownForm>& ModalForms() const { return modalForms_; }
    size_t PendingModalAnswers() const { return modalHooks_.size(); }

    const std::vector<ShownMessageBox>& Shown() const { return shown_; }
    const ShownMessageBox& Last() const { return shown_.back(); }
    size_t Count() const { return shown_.size(); }
    size_t PendingAnswers() const { return answers_.size(); }
    void Clear() {
        shown_.clear();
        answers_.clear();
        folderAnswers_.clear();
        folderPickers_.clear();
        fileAnswers_.clear();
        filePickers_.clear();
        modalHooks_.clear();
        modalForms_.clear();
        printAnswers_.clear();
        printDialogs_.clear();
    }

private:
    static constexpr int EscapeKey = -1;
    std::deque<int> answers_;
    std::vector<ShownMessageBox> shown_;
    std::deque<std::pair<bool, AnsiString>> folderAnswers_;
    std::vector<ShownFolderPicker> folderPickers_;
    std::deque<std::pair<bool, AnsiString>> fileAnswers_;
    std::vector<ShownFilePicker> filePickers_;
    std::deque<ModalHook> modalHooks_;
    std::vector<ShownForm> modalForms_;
    std::deque<std::pair<bool, PrintDialogChoice>> printAnswers_;
    std::vector<ShownPrintDialog> printDialogs_;
};
