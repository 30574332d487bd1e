/*
 * Routes message boxes, pickers and modal forms through the installed DialogHost. Without one, a
 * fallback writes boxes to standard error and answers with the default button. kindOf maps the
 * MB_* type bits to a table of buttons and an escape answer, from which DefaultAnswer,
 * EscapeAnswer and HasButton are derived. ScriptedDialogHost answers each call from the front of
 * its queue, records what was shown, and falls back to the default button or a cancel when the
 * queue is empty.
 */
#include "DialogHost.h"

#include <cstdio>

#include "Cp932.h"

namespace {

class FallbackDialogHost : public DialogHost {
public:
    int MessageBox(const AnsiString& text, const AnsiString& caption, UINT flags) override {
        // Text and caption are converted from Shift_JIS to UTF-8 before they are written.
        std::fprintf(stderr, "[%s] %s\n", cp932::toUtf8(caption.std()).c_str(), cp932::toUtf8(text.std()).c_str());
        return DefaultAnswer(flags);
    }
};

FallbackDialogHost fallbackHost;
// The installed host is not owned; nullptr selects the fallback.
DialogHost* currentHost = nullptr;

}  // namespace

DialogHost& CurrentDialogHost() { return currentHost ? *currentHost : fallbackHost; }

void SetDialogHost(DialogHost* host) { currentHost = host; }

namespace {

// The buttons of each kind of box, left to right (0: none), and the one
// Esc and the close box give (0: the box cannot be closed so).
struct BoxKind {
    // Button IDs in left-to-right order; 0 marks an unused slot after the last button.
    int buttons[3];
    int escape;
};

// The table is indexed by the MB_* type value, which runs from MB_OK (0) to MB_RETRYCANCEL (5);
// any larger type is treated as MB_OK.
const BoxKind& kindOf(UINT flags) {
    static const BoxKind kinds[] = {
        {{IDOK, 0, 0}, IDOK},                           // MB_OK
        {{IDOK, IDCANCEL, 0}, IDCANCEL},                // MB_OKCANCEL
        {{IDABORT, IDRETRY, IDIGNORE}, 0},              // MB_ABORTRETRYIGNORE
        {{IDYES, IDNO, IDCANCEL}, IDCANCEL},            // MB_YESNOCANCEL
        {{IDYES, IDNO, 0}, 0},                          // MB_YESNO
        {{IDRETRY, IDCANCEL, 0}, IDCANCEL},             // MB_RETRYCANCEL
    };
    UINT type = flags & MB_TYPEMASK;
    if (type > MB_RETRYCANCEL) type = MB_OK;
    return kinds[type];
}

}  // namespace

int DefaultAnswer(UINT flags) {
    const BoxKind& kind = kindOf(flags);
    // MB_DEFBUTTON1 to MB_DEFBUTTON4 shift down to 0 to 3. For example, MB_YESNO | MB_DEFBUTTON3
    // gives 2; slot 2 is empty, so the loop steps back to 1, which is IDNO.
    UINT def = (flags & MB_DEFMASK) >> 8;
    // A default past the last button is the last.
    if (def > 2) def = 2;
    while (def > 0 && kind.buttons[def] == 0) --def;
    return kind.buttons[def];
}

int EscapeAnswer(UINT flags) { return kindOf(flags).escape; }

bool HasButton(UINT flags, int id) {
    // Empty slots are skipped, so an id of 0 never matches.
    for (int b : kindOf(flags).buttons)
        if (b != 0 && b == id) return true;
    return false;
}

int ScriptedDialogHost::MessageBox(const AnsiString& text, const AnsiString& caption, UINT flags) {
    ShownMessageBox shown{text, caption, flags, 0};
    int answer = 0;
    // The loop repeats only while an Esc was refused. For example, MB_YESNO with only an Esc
    // queued counts one refused close, finds the queue empty and takes the default, IDYES.
    while (answer == 0) {
        if (answers_.empty()) {
            answer = DefaultAnswer(flags);
        } else {
            answer = answers_.front();
            answers_.pop_front();
        }
        if (answer == EscapeKey) {
            answer = EscapeAnswer(flags);
            if (answer == 0) ++shown.refusedCloses;
        } else if (!HasButton(flags, answer)) {
            if (OnWrongAnswer)
                OnWrongAnswer("the answer " + std::to_string(answer) + " is no button of the box \"" +
                              cp932::toUtf8(text.std()) + "\" (flags " + std::to_string(flags) + ")");
            answer = DefaultAnswer(flags);
        }
    }
    shown.answer = answer;
    shown_.push_back(shown);
    // OnShow receives the stored entry with its answer already filled in.
    if (OnShow) OnShow(shown_.back());
    return answer;
}

// An empty queue cancels. Every call is recorded, and folder is left untouched when the call is
// cancelled.
bool ScriptedDialogHost::SelectFolder(const AnsiString& title, const AnsiString& startFolder, AnsiString& folder) {
    std::pair<bool, AnsiString> answer{false, AnsiString()};
    if (!folderAnswers_.empty()) {
        answer = folderAnswers_.front();
        folderAnswers_.pop_front();
    }
    folderPickers_.push_back(ShownFolderPicker{title, startFolder, answer.first, answer.second});
    if (answer.first) folder = answer.second;
    return answer.first;
}

bool ScriptedDialogHost::OpenFile(const AnsiString& title, const AnsiString& filter, const AnsiString& defaultExt,
                                  const AnsiString& initialDir, AnsiString& fileName) {
    std::pair<bool, AnsiString> answer{false, AnsiString()};
    if (!fileAnswers_.empty()) {
        answer = fileAnswers_.front();
        fileAnswers_.pop_front();
    }
    filePickers_.push_back(
        ShownFilePicker{title, filter, defaultExt, initialDir, fileName, answer.first, answer.second});
    if (answer.first) fileName = answer.second;
    return answer.first;
}

bool ScriptedDialogHost::SaveFile(const AnsiString& title, const AnsiString& filter, const AnsiString& defaultExt,
                                  const AnsiString& initialDir, bool overwritePrompt, AnsiString& fileName) {
    // Save pickers take answers from the same queue as OpenFile, so open and save answers are
    // consumed in the order they are called.
    std::pair<bool, AnsiString> answer{false, AnsiString()};
    if (!fileAnswers_.empty()) {
        answer = fileAnswers_.front();
        fileAnswers_.pop_front();
    }
    filePickers_.push_back(ShownFilePicker{title, filter, defaultExt, initialDir, fileName, answer.first,
                                           answer.second, true, overwritePrompt});
    if (answer.first) fileName = answer.second;
    return answer.first;
}

bool ScriptedDialogHost::PrintDialog(QPrinter* printer, PrintDialogChoice& choice) {
    (void)printer;
    std::pair<bool, PrintDialogChoice> answer{false, PrintDialogChoice()};
    if (!printAnswers_.empty()) {
        answer = printAnswers_.front();
        printAnswers_.pop_front();
    }
    // The record keeps the settings as offered, before any answer is copied in.
    printDialogs_.push_back(ShownPrintDialog{choice, answer.first});
    if (!answer.first) return false;
    // Only the user's fields are copied; MinPage and MaxPage stay as the caller set them.
    choice.FromPage = answer.second.FromPage;
    choice.ToPage = answer.second.ToPage;
    choice.PageNums = answer.second.PageNums;
    choice.Copies = answer.second.Copies;
    choice.Collate = answer.second.Collate;
    choice.FileName = answer.second.FileName;
    return true;
}

namespace {
int (*modalRunner)(TForm*) = nullptr;
}

void SetModalFormRunner(int (*runner)(TForm* form)) { modalRunner = runner; }

// Without an installed runner, a modal form is answered with IDCANCEL.
int DialogHost::ShowModal(TForm* form) { return modalRunner ? modalRunner(form) : IDCANCEL; }

int ScriptedDialogHost::ShowModal(TForm* form) {
    ModalHook hook;
    if (!modalHooks_.empty()) {
        hook = std::move(modalHooks_.front());
        modalHooks_.pop_front();
    }
    // The entry is recorded before the hook runs and is found again by index, because a nested
    // ShowModal inside the hook may append to the vector and move its elements.
    size_t index = modalForms_.size();
    modalForms_.push_back(ShownForm{form, 0});
    int answer = hook ? hook(form) : 0;
    modalForms_[index].answer = answer;
    return answer;
}

int MessageBox(HWND, const char* text, const char* caption, UINT flags) {
    // A null text or caption is shown as empty.
    return CurrentDialogHost().MessageBox(text ? text : "", caption ? caption : "", flags);
}
