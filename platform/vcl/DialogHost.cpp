#include "DialogHost.h"

#include <cstdio>

#include "Cp932.h"

namespace {

class FallbackDialogHost : public DialogHost {
public:
    int MessageBox(const AnsiString& text, const AnsiString& caption, UINT flags) override {
        std::fprintf(stderr, "[%s] %s\n", cp932::toUtf8(caption.std()).c_str(), cp932::toUtf8(text.std()).c_str());
        return DefaultAnswer(flags);
    }
};

FallbackDialogHost fallbackHost;
DialogHost* currentHost = nullptr;

}  // namespace

DialogHost& CurrentDialogHost() { return currentHost ? *currentHost : fallbackHost; }

void SetDialogHost(DialogHost* host) { currentHost = host; }

int DefaultAnswer(UINT flags) {
    static const int buttons[][3] = {
        {IDOK, IDOK, IDOK},              // MB_OK
        {IDOK, IDCANCEL, IDCANCEL},      // MB_OKCANCEL
        {IDABORT, IDRETRY, IDIGNORE},    // MB_ABORTRETRYIGNORE
        {IDYES, IDNO, IDCANCEL},         // MB_YESNOCANCEL
        {IDYES, IDNO, IDNO},             // MB_YESNO
        {IDRETRY, IDCANCEL, IDCANCEL},   // MB_RETRYCANCEL
    };
    UINT type = flags & MB_TYPEMASK;
    if (type > MB_RETRYCANCEL) type = MB_OK;
    UINT def = (flags & MB_DEFMASK) >> 8;
    if (def > 2) def = 0;
    return buttons[type][def];
}

int ScriptedDialogHost::MessageBox(const AnsiString& text, const AnsiString& caption, UINT flags) {
    int answer = DefaultAnswer(flags);
    if (!answers_.empty()) {
        answer = answers_.front();
        answers_.pop_front();
    }
    shown_.push_back(ShownMessageBox{text, caption, flags, answer});
    if (OnShow) OnShow(shown_.back());
    return answer;
}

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
    printDialogs_.push_back(ShownPrintDialog{choice, answer.first});
    if (!answer.first) return false;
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

int DialogHost::ShowModal(TForm* form) { return modalRunner ? modalRunner(form) : IDCANCEL; }

int ScriptedDialogHost::ShowModal(TForm* form) {
    ModalHook hook;
    if (!modalHooks_.empty()) {
        hook = std::move(modalHooks_.front());
        modalHooks_.pop_front();
    }
    size_t index = modalForms_.size();
    modalForms_.push_back(ShownForm{form, 0});
    int answer = hook ? hook(form) : 0;
    modalForms_[index].answer = answer;
    return answer;
}

int MessageBox(HWND, const char* text, const char* caption, UINT flags) {
    return CurrentDialogHost().MessageBox(text ? text : "", caption ? caption : "", flags);
}
