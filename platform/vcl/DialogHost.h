// Every modal box of the system goes through one dialog host. The program
// installs the Qt host; tests install a ScriptedDialogHost, which answers
// from a queue and records every box shown.
#pragma once
#include <deque>
#include <functional>
#include <vector>

#include "AnsiString.h"
#include "WinDefs.h"

class TForm;

class DialogHost {
public:
    virtual ~DialogHost() = default;
    // Shows a message box; text and caption are Shift_JIS; flags are MB_*.
    // Returns the ID* of the button chosen.
    virtual int MessageBox(const AnsiString& text, const AnsiString& caption, UINT flags) = 0;
};

// The host in force. Without an installed host, boxes are written to
// standard error and answered with their default button.
DialogHost& CurrentDialogHost();
// Installs a host (not owned); nullptr restores the fallback.
void SetDialogHost(DialogHost* host);

// The button a box gives when it is closed with Enter: its default button.
int DefaultAnswer(UINT flags);

struct ShownMessageBox {
    AnsiString text;
    AnsiString caption;
    UINT flags;
    int answer;
};

class ScriptedDialogHost : public DialogHost {
public:
    int MessageBox(const AnsiString& text, const AnsiString& caption, UINT flags) override;

    // Queues the answer for the next box; a box with no queued answer gets
    // its default button.
    void Answer(int id) { answers_.push_back(id); }
    // Called for every box before it is answered (for asserting state at
    // the moment a box appears).
    std::function<void(const ShownMessageBox&)> OnShow;

    const std::vector<ShownMessageBox>& Shown() const { return shown_; }
    const ShownMessageBox& Last() const { return shown_.back(); }
    size_t Count() const { return shown_.size(); }
    size_t PendingAnswers() const { return answers_.size(); }
    void Clear() {
        shown_.clear();
        answers_.clear();
    }

private:
    std::deque<int> answers_;
    std::vector<ShownMessageBox> shown_;
};
