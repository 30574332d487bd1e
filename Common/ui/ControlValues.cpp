/*
 * Keeps parallel arrays of bound controls, variable addresses, kinds and buffer sizes, all indexed
 * by the number Bind returns. Values move between them in both directions by dispatching on the
 * control's class name and the binding's kind. Bind also chains a change handler into the control
 * that calls ChangeHook, which reaches ControlChanged. ControlChanged may read the value back and
 * then calls OnChange. Check groups are owned here: their linked control's click updates them, and
 * SetControls updates them after writing every control. A shared token lets chained handlers that
 * outlive this object do nothing.
 */
#include "ControlValues.h"

#include <cstring>

#include "CheckControlGroup.h"
#include "ControlChange.h"
#include "DateTimePicker.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"
#include "SysUtils.h"
#include "UpDown.h"

TControlValues::TControlValues()
    : Kinds(new NumList), ChangeHook(new TControlChange([this](TControl* c) { ControlChanged(c); })),
      AuxStrings(new TStringList) {}

// The handlers chained into controls stay there; once alive_ is destroyed with this object, their
// weak pointers expire and they skip ChangeHook and the groups.
TControlValues::~TControlValues() {
    delete ChangeHook;
    for (TCheckControlGroup* g : CheckGroups) delete g;
    delete AuxStrings;
    delete Kinds;
}

// Handlers already chained into controls are not removed, so binding a control again adds another
// one to its chain.
void TControlValues::Clear() {
    Values.clear();
    Controls.clear();
    Kinds->Clear();
    sizes_.clear();
    AuxList.clear();
    AuxStrings->Clear();
}

// Every parallel array grows by one at the same position, so the returned index addresses all of
// them; size matters only for text bindings.
int TControlValues::add(TControl* control, void* value, int kind, int size) {
    Controls.push_back(control);
    Values.push_back(value);
    Kinds->Add(kind);
    sizes_.push_back(size);
    listen(control);
    return static_cast<int>(Controls.size()) - 1;
}

int TControlValues::Bind(TControl* control, bool* value) { return add(control, value, cvkBool, 0); }

int TControlValues::Bind(TControl* control, int* value) { return add(control, value, cvkInteger, 0); }

int TControlValues::Bind(TControl* control, double* value) { return add(control, value, cvkDouble, 0); }

// bufferSize counts the terminating NUL, so a text read back stores at most bufferSize-1 bytes.
int TControlValues::Bind(TControl* control, char* buffer, int bufferSize) {
    return add(control, buffer, cvkText, bufferSize);
}

namespace {

bool isContainer(const AnsiString& cls) { return cls == "TPanel" || cls == "TGroupBox"; }

// Chains a notification after the handler an event already has.
void chain(TNotifyEvent& event, std::function<void()> notify) {
    // The previous handler is captured by value and runs first; chaining the same event twice
    // gives a chain of three.
    TNotifyEvent previous = event;
    event = [previous, notify](TObject* sender) {
        if (previous) previous(sender);
        notify();
    };
}

// Copies a text into a buffer of size bytes, NUL included, cut at a whole
// Shift_JIS character.
void copyText(const AnsiString& text, char* buffer, int size) {
    // A size of zero or less writes nothing, not even the NUL.
    if (size <= 0) return;
    const std::string& s = text.std();
    size_t limit = static_cast<size_t>(size - 1);
    size_t n = 0;
    while (n < s.size()) {
        // A lead byte counts as a two-byte character only when its trail byte is present. Example:
        // size 4 and text made of one single-byte character and then two double-byte ones: the
        // limit is 3, n goes 1, 3, and the step to 5 breaks, so 3 bytes and a NUL are written.
        size_t step = IsDBCSLeadByte(static_cast<BYTE>(s[n])) && n + 1 < s.size() ? 2 : 1;
        if (n + step > limit) break;
        n += step;
    }
    std::memcpy(buffer, s.data(), n);
    buffer[n] = '\0';
}

}  // namespace

void TControlValues::listen(TControl* control) {
    // Handlers hold a weak pointer, so a control that outlives this object finds it expired and
    // skips ChangeHook.
    std::weak_ptr<int> alive = alive_;
    auto hookFor = [this, alive](TControl* c) {
        return [this, alive, c] {
            if (alive.lock()) ChangeHook->Changed(c);
        };
    };
    AnsiString cls = control->ClassName();
    // For a panel or group box, only its direct radio buttons and check boxes are hooked, each
    // reporting itself; GetControlIndex maps them back to the container's binding.
    if (isContainer(cls)) {
        auto* container = static_cast<TWinControl*>(control);
        for (int i = 0; i < container->ControlCount; ++i) {
            TControl* child = container->Controls[i];
            if (child->ClassName() == "TRadioButton" || child->ClassName() == "TCheckBox")
                chain(child->OnClick, hookFor(child));
        }
    } else if (cls == "TCheckBox" || cls == "TUpDown") {
        chain(control->OnClick, hookFor(control));
    } else if (auto* edit = dynamic_cast<TEdit*>(control)) {
        chain(edit->OnChange, hookFor(control));
    } else if (auto* combo = dynamic_cast<TComboBox*>(control)) {
        chain(combo->OnChange, hookFor(control));
        // OnSelect is chained only when it already has a handler.
        if (combo->OnSelect) chain(combo->OnSelect, hookFor(control));
    } else if (auto* memo = dynamic_cast<TCustomMemo*>(control)) {
        chain(memo->OnChange, hookFor(control));
    } else if (auto* picker = dynamic_cast<TDateTimePicker*>(control)) {
        chain(picker->OnChange, hookFor(control));
    }
}

// The group is stored even without a linked control, so SetControls still updates it and the
// destructor deletes it.
void TControlValues::AddCheckGroup(TCheckControlGroup* group) {
    CheckGroups.push_back(group);
    if (!group->LinkedControl) return;
    std::weak_ptr<int> alive = alive_;
    // The lambda keeps only the group pointer; once this object has deleted its groups, the
    // expired alive check keeps the lambda from touching the deleted group.
    chain(group->LinkedControl->OnClick, [alive, group] {
        if (alive.lock()) group->Update();
    });
}

void TControlValues::SetControls() {
    for (int i = 0; i < static_cast<int>(Controls.size()); ++i) setControl(i);
    // Groups update after every control is written, so they see the check boxes just set.
    for (TCheckControlGroup* g : CheckGroups) g->Update();
}

void TControlValues::setControl(int index) {
    TControl* control = Controls[index];
    void* value = Values[index];
    int kind = Kinds->GetItem(index);
    AnsiString cls = control->ClassName();
    // Both lambdas read the variable at each call; text treats the buffer as a NUL-terminated
    // string.
    auto text = [value] { return AnsiString(static_cast<const char*>(value)); };
    auto integer = [value] { return *static_cast<int*>(value); };

    if (isContainer(cls)) {
        // A container takes only an int binding: the first radio button whose Tag equals the value
        // is checked, and each check box is checked when its Tag shares a bit with the value.
        // Example: with value 6, boxes tagged 2 and 4 are checked, and one tagged 1 is not.
        if (kind != cvkInteger) return;
        auto* container = static_cast<TWinControl*>(control);
        bool radioFound = false;
        for (int i = 0; i < container->ControlCount; ++i) {
            TControl* child = container->Controls[i];
            if (auto* radio = dynamic_cast<TRadioButton*>(child)) {
                if (!radioFound && radio->Tag == integer()) {
                    radio->Checked = true;
                    radioFound = true;
                }
            } else if (auto* box = dynamic_cast<TCheckBox*>(child)) {
                box->Checked = (box->Tag & integer()) != 0;
            }
        }
    } else if (cls == "TCheckBox") {
        if (kind == cvkBool) static_cast<TCheckBox*>(control)->Checked = *static_cast<bool*>(value);
    } else if (cls == "TUpDown") {
        // The position takes the value cast to short, so values outside the 16-bit range do not
        // survive.
        if (kind == cvkInteger) static_cast<TUpDown*>(control)->Position = static_cast<short>(integer());
    } else if (cls == "TDateTimePicker") {
        if (kind != cvkText) return;
        auto* picker = static_cast<TDateTimePicker*>(control);
        // The text is parsed by the picker's Kind: a date picker takes a date, and any other Kind
        // takes a time.
        if (picker->Kind == dtkDate)
            picker->Date = StrToDate(text());
        else
            picker->Time = StrToTime(text());
    } else if (cls == "TLabel") {
        if (kind == cvkText) control->Caption = text();
    } else if (cls == "TEdit") {
        if (kind == cvkText)
            control->Text = text();
        else if (kind == cvkInteger)
            control->Text = IntToStr(integer());
        else if (kind == cvkDouble)
            control->Text =
                AnsiString::FloatToStrF(*static_cast<double*>(value), AnsiString::sffFixed, 15, FloatDigits);
    } else if (cls == "TComboBox") {
        auto* combo = static_cast<TComboBox*>(control);
        // A combo box that allows typing takes only text. A drop-down list takes the matching
        // item's text when ComboByText is set, and otherwise an item index.
        if (combo->Style != csDropDownList) {
            if (kind == cvkText) combo->Text = text();
        } else if (ComboByText) {
            if (kind != cvkText) return;
            // When no item matches, ItemIndex stays as it was.
            AnsiString want = text();
            for (int i = 0; i < combo->Items->Count; ++i)
                if (AnsiString(combo->Items->Strings[i]) == want) {
                    combo->ItemIndex = i;
                    break;
                }
        } else if (kind == cvkInteger) {
            combo->ItemIndex = integer();
        }
    } else if (cls == "TMemo" || cls == "TRichEdit") {
        if (kind == cvkText) control->Text = text();
    }
}

void TControlValues::GetControlValue(int index) {
    // An index outside the bindings is ignored.
    if (index < 0 || index >= static_cast<int>(Controls.size())) return;
    TControl* control = Controls[index];
    void* value = Values[index];
    int kind = Kinds->GetItem(index);
    int size = sizes_[index];
    AnsiString cls = control->ClassName();
    auto putText = [value, size](const AnsiString& t) { copyText(t, static_cast<char*>(value), size); };
    int* integer = static_cast<int*>(value);

    if (isContainer(cls)) {
        // The first checked radio button's Tag is stored and ends the read; otherwise the Tags of
        // the checked boxes are or-ed, and with none checked the variable becomes 0.
        if (kind != cvkInteger) return;
        auto* container = static_cast<TWinControl*>(control);
        int bits = 0;
        for (int i = 0; i < container->ControlCount; ++i) {
            TControl* child = container->Controls[i];
            if (auto* radio = dynamic_cast<TRadioButton*>(child)) {
                if (radio->Checked) {
                    *integer = static_cast<int>(radio->Tag);
                    return;
                }
            } else if (auto* box = dynamic_cast<TCheckBox*>(child)) {
                if (box->Checked) bits |= static_cast<int>(box->Tag);
            }
        }
        *integer = bits;
    } else if (cls == "TCheckBox") {
        if (kind == cvkBool) *static_cast<bool*>(value) = static_cast<TCheckBox*>(control)->Checked;
    } else if (cls == "TUpDown") {
        if (kind == cvkInteger) *integer = static_cast<TUpDown*>(control)->Position;
    } else if (cls == "TDateTimePicker") {
        if (kind != cvkText) return;
        auto* picker = static_cast<TDateTimePicker*>(control);
        putText(picker->Kind == dtkDate ? DateToStr(picker->Date) : TimeToStr(picker->Time));
    } else if (cls == "TLabel") {
        if (kind == cvkText) putText(control->Caption);
    } else if (cls == "TEdit") {
        AnsiString t = control->Text;
        if (kind == cvkText) {
            putText(t);
        } else if (kind == cvkInteger) {
            try {
                *integer = StrToInt(t);
            } catch (const EConvertError&) {
            }
        } else if (kind == cvkDouble) {
            try {
                *static_cast<double*>(value) = StrToFloat(t);
            } catch (const EConvertError&) {
            }
        }
    } else if (cls == "TComboBox") {
        auto* combo = static_cast<TComboBox*>(control);
        if (combo->Style != csDropDownList) {
            if (kind == cvkText) putText(combo->Text);
        } else if (ComboByText) {
            if (kind != cvkText) return;
            // With no item selected (index -1), the buffer gets an empty string.
            int i = combo->ItemIndex;
            putText(i >= 0 ? AnsiString(combo->Items->Strings[i]) : AnsiString());
        } else if (kind == cvkInteger) {
            *integer = combo->ItemIndex;
        }
    } else if (cls == "TMemo" || cls == "TRichEdit") {
        if (kind == cvkText) putText(control->Text);
    }
}

int TControlValues::GetControlIndex(TControl* control) {
    for (int i = 0; i < static_cast<int>(Controls.size()); ++i) {
        TControl* c = Controls[i];
        if (c == control) return i;
        // Only a direct child counts; a radio button inside a nested panel of a bound container is
        // not found.
        if (isContainer(c->ClassName()) && control && control->GetParent() == c) {
            AnsiString cls = control->ClassName();
            if (cls == "TRadioButton" || cls == "TCheckBox") return i;
        }
    }
    return -1;
}

void TControlValues::ControlChanged(TControl* control) {
    if (!OnChange) return;
    if (ReadOnChange) {
        int index = GetControlIndex(control);
        // An unknown control shows an internal error message, but OnChange still runs.
        if (index < 0)
            Application->MessageBox("内部エラー：GetControlIndexに失敗", "", MB_OK | MB_ICONEXCLAMATION);
        else
            GetControlValue(index);
    }
    OnChange(control);
}
