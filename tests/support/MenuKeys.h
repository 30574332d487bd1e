// What a user meets on a window's keys: two items of one menu with the
// same mnemonic (the letter then only moves between them and opens
// neither), two visible controls of one window with the same mnemonic,
// and an item shown enabled that does nothing when chosen.
#pragma once
#include <QAbstractButton>
#include <QLabel>
#include <QWidget>

#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "Menus.h"

// The mnemonic letter of a caption ("次へ(&N)" gives 'N'), 0 for none;
// "&&" is a plain "&". Shift_JIS or UTF-8: '&' is no byte of a
// two-byte character.
inline char MnemonicOf(const std::string& caption) {
    for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&') continue;
        if (caption[i + 1] == '&') {
            ++i;
            continue;
        }
        return static_cast<char>(std::toupper(static_cast<unsigned char>(caption[i + 1])));
    }
    return 0;
}

// The faults of a menu tree, each named by the captions involved.
inline void MenuFaults(TMenuItem* menu, const std::string& where, std::vector<std::string>& faults) {
    std::map<char, std::string> taken;
    for (int i = 0; i < menu->Count; ++i) {
        TMenuItem* item = menu->Items[i];
        if (!item->Visible || item->IsLine()) continue;
        const std::string caption = item->Caption.std();
        const char key = MnemonicOf(caption);
        if (key) {
            auto clash = taken.find(key);
            if (clash != taken.end())
                faults.push_back(where + ": " + clash->second + " / " + caption);
            else
                taken[key] = caption;
        }
        if (item->Count > 0)
            MenuFaults(item, where + " > " + caption, faults);
        else if (item->Enabled && !item->OnClick)
            faults.push_back(where + " > " + caption + ": enabled, does nothing");
    }
}

// The faults of every menu a form owns (its menu bar and its popups).
inline std::vector<std::string> MenuFaultsOf(TComponent* form) {
    std::vector<std::string> faults;
    for (int i = 0; i < form->ComponentCount; ++i) {
        TComponent* c = form->Components[i];
        if (TMenu* menu = dynamic_cast<TMenu*>(c)) MenuFaults(menu->Items, c->Name.std(), faults);
    }
    return faults;
}

// Visible controls of one window whose mnemonics clash (the text Qt shows,
// UTF-8).
inline std::vector<std::string> ControlMnemonicClashes(QWidget* window) {
    std::map<char, std::string> taken;
    std::vector<std::string> faults;
    auto note = [&](const QString& text) {
        const std::string t = text.toStdString();
        const char key = MnemonicOf(t);
        if (!key) return;
        auto clash = taken.find(key);
        if (clash != taken.end())
            faults.push_back(clash->second + " / " + t);
        else
            taken[key] = t;
    };
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (b->isVisibleTo(window) && b->isEnabled()) note(b->text());
    for (QLabel* l : window->findChildren<QLabel*>())
        if (l->isVisibleTo(window) && l->buddy()) note(l->text());
    return faults;
}
