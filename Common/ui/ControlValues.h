// TControlValues: binds the input controls of a form to program variables.
// SetControls writes every bound variable into its control; a control's
// value is read back into its variable with GetControlValue, or by itself
// on every change when ReadOnChange is set.
//
// A binding is made with Bind (the kind follows from the variable):
//   bool   (kind 1)  a check box;
//   int    (kind 2)  a panel or group box of radio buttons (the checked
//                    one's Tag) and check boxes (the Tags of the checked
//                    ones or-ed), an up-down control, an edit (decimal),
//                    a drop-down list (its item index);
//   text   (kind 20) a character buffer with its size: a date and time
//                    picker (short date or time text, by its Kind), a
//                    label, an edit, a combo box (a drop-down list gives
//                    and takes its item's text with ComboByText), a memo, a
//                    rich edit; a text read back is cut to the buffer (NUL
//                    included) at a whole character;
//   double (kind 21) an edit, written with FloatDigits digits after the
//                    point.
// An edit whose text is not a number leaves an int or double binding as it
// was. Bind also listens to the control's change event (chained after the
// handler it already has), which reaches ControlChanged and so OnChange.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "Classes.h"
#include "NumList.h"

class TControl;
class TControlChange;
class TCheckControlGroup;

enum TControlValueKind { cvkBool = 1, cvkInteger = 2, cvkText = 20, cvkDouble = 21 };

class TControlValues : public TObject {
public:
    TControlValues();
    ~TControlValues() override;
    AnsiString ClassName() const override { return "TControlValues"; }

    // Empties Values, Controls, Kinds, AuxList and AuxStrings (the check
    // groups stay).
    void Clear();
    // Writes every binding's variable into its control, then updates
    // every check group.
    void SetControls();
    // Reads one binding's control into its variable.
    void GetControlValue(int index);
    // The binding of a control: the control itself, or a bound panel or
    // group box of which it is a direct radio button or check box; -1.
    int GetControlIndex(TControl* control);
    // A bound control changed: with OnChange, its value is read back first
    // when ReadOnChange is set, then OnChange runs.
    void ControlChanged(TControl* control);

    // The bindings; each returns its index.
    int Bind(TControl* control, bool* value);
    int Bind(TControl* control, int* value);
    int Bind(TControl* control, double* value);
    int Bind(TControl* control, char* buffer, int bufferSize);
    // Takes a check group (owned from now on); it follows its linked
    // control's clicks and every SetControls.
    void AddCheckGroup(TCheckControlGroup* group);

    std::vector<TControl*> Controls;
    std::vector<void*> Values;
    NumList* const Kinds;
    std::vector<TCheckControlGroup*> CheckGroups;
    TControlChange* const ChangeHook;
    std::vector<void*> AuxList;
    TStringList* const AuxStrings;
    std::function<void(TControl* control)> OnChange;
    bool ComboByText = false;
    int FloatDigits = 2;
    bool ReadOnChange = false;

private:
    int add(TControl* control, void* value, int kind, int size);
    void listen(TControl* control);
    void setControl(int index);
    std::vector<int> sizes_;
    // Lets the change handlers chained into controls know whether this
    // object still lives.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
