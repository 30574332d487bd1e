// The standard controls: labels, edits, memos, buttons, check boxes,
// radio buttons, combo boxes, list boxes and group boxes.
//
// Text positions and lengths (SelStart, SelLength, MaxLength) count
// Shift_JIS bytes, a line break in a memo counting two (CR LF), as the
// class library's controls do. Lines and Items are TStrings kept in step
// with the widget both ways. Memo lines are the paragraphs of the text
// (a line broken only by word wrap stays one line).
#pragma once
#include <vector>
#include "Controls.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QCheckBox;
class QRadioButton;
class QComboBox;
class QListWidget;
class QGroupBox;
class QTextDocument;
class QAbstractScrollArea;
namespace vclqt {
class ByteLengthValidator;
}

enum TTextLayout { tlTop, tlCenter, tlBottom };
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };
enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

class TLabel : public TGraphicControl {
public:
    explicit TLabel(TComponent* AOwner);
    AnsiString ClassName() const override { return "TLabel"; }

    bool GetAutoSize() const { return autoSize_; }
    void SetAutoSize(const bool& v);
    bool GetWordWrap() const { return wordWrap_; }
    void SetWordWrap(const bool& v);
    TWinControl* GetFocusControl() const { return focusControl_; }
    void SetFocusControl(TWinControl* const& v);
    bool GetTransparent() const { return transparent_; }
    void SetTransparent(const bool& v);
    TAlignment GetAlignment() const { return alignment_; }
    void SetAlignment(const TAlignment& v);
    TTextLayout GetLayout() const { return layout_; }
    void SetLayout(const TTextLayout& v);
    bool GetShowAccelChar() const { return showAccelChar_; }
    void SetShowAccelChar(const bool& v);

    Property<TLabel, bool, &TLabel::GetAutoSize, &TLabel::SetAutoSize> AutoSize{this};
    Property<TLabel, bool, &TLabel::GetWordWrap, &TLabel::SetWordWrap> WordWrap{this};
    Property<TLabel, TWinControl*, &TLabel::GetFocusControl, &TLabel::SetFocusControl> FocusControl{this};
    Property<TLabel, bool, &TLabel::GetTransparent, &TLabel::SetTransparent> Transparent{this};
    Property<TLabel, TAlignment, &TLabel::GetAlignment, &TLabel::SetAlignment> Alignment{this};
    Property<TLabel, TTextLayout, &TLabel::GetLayout, &TLabel::SetLayout> Layout{this};
    Property<TLabel, bool, &TLabel::GetShowAccelChar, &TLabel::SetShowAccelChar> ShowAccelChar{this};

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void SetTextBuf(const AnsiString& value) override;
    void ApplyFont() override;
    void ApplyColor() override;
    void BoundsChanged(bool sizeChanged) override;

private:
    void updateLabel();
    void adjustBounds();
    QLabel* label_;
    bool autoSize_ = true;
    bool wordWrap_ = false;
    bool transparent_ = false;
    bool showAccelChar_ = true;
    bool adjusting_ = false;
    TAlignment alignment_ = taLeftJustify;
    TTextLayout layout_ = tlTop;
    TWinControl* focusControl_ = nullptr;
};

class TEdit : public TWinControl {
public:
    explicit TEdit(TComponent* AOwner);
    ~TEdit() override;
    AnsiString ClassName() const override { return "TEdit"; }

    AnsiString GetText() const override;
    void SelectAll();
    void Clear();
    void ClearSelection();
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    void Undo();

    int GetMaxLength() const { return maxLength_; }
    void SetMaxLength(const int& v);
    bool GetReadOnly() const;
    void SetReadOnly(const bool& v);
    char GetPasswordChar() const { return passwordChar_; }
    void SetPasswordChar(const char& v);
    int GetSelStart() const;
    void SetSelStart(const int& v);
    int GetSelLength() const;
    void SetSelLength(const int& v);
    AnsiString GetSelText() const;
    void SetSelText(const AnsiString& v);
    bool GetModified() const;
    void SetModified(const bool& v);
    bool GetAutoSelect() const { return autoSelect_; }
    void SetAutoSelect(const bool& v) { autoSelect_ = v; }

    Property<TEdit, int, &TEdit::GetMaxLength, &TEdit::SetMaxLength> MaxLength{this};
    Property<TEdit, bool, &TEdit::GetReadOnly, &TEdit::SetReadOnly> ReadOnly{this};
    Property<TEdit, char, &TEdit::GetPasswordChar, &TEdit::SetPasswordChar> PasswordChar{this};
    Property<TEdit, int, &TEdit::GetSelStart, &TEdit::SetSelStart> SelStart{this};
    Property<TEdit, int, &TEdit::GetSelLength, &TEdit::SetSelLength> SelLength{this};
    Property<TEdit, AnsiString, &TEdit::GetSelText, &TEdit::SetSelText> SelText{this};
    Property<TEdit, bool, &TEdit::GetModified, &TEdit::SetModified> Modified{this};
    Property<TEdit, bool, &TEdit::GetAutoSelect, &TEdit::SetAutoSelect> AutoSelect{this};

    // Fires on every change of the text, by the user or the program.
    TNotifyEvent OnChange;
    // The input method's composition: fires for each of its events, before
    // the edit takes it, with the text being composed (the pre-edit text,
    // "" once the composition ends) and the text it commits ("" while it
    // composes). This is what the composition message and string of the
    // input context are on this platform.
    std::function<void(TObject* Sender, const AnsiString& PreeditText, const AnsiString& CommitText)> OnComposition;

protected:
    void SetTextBuf(const AnsiString& value) override;
    virtual void Change();
    void ApplyColor() override;
    bool ClicksFromMouse() const override { return true; }
    bool WidgetEvent(QObject* watched, QEvent* event) override;

private:
    QLineEdit* edit_;
    vclqt::ByteLengthValidator* validator_;
    int programmatic_ = 0;
    bool changedMeanwhile_ = false;
    int maxLength_ = 0;
    char passwordChar_ = 0;
    bool autoSelect_ = true;
};

class TCustomMemo : public TWinControl {
public:
    ~TCustomMemo() override;
    AnsiString ClassName() const override { return "TCustomMemo"; }

    // The text with CR LF between lines.
    AnsiString GetText() const override;
    void SelectAll();
    void Clear();
    void ClearSelection();
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    void Undo();

    TScrollStyle GetScrollBars() const { return scrollBars_; }
    void SetScrollBars(const TScrollStyle& v);
    bool GetWordWrap() const { return wordWrap_; }
    void SetWordWrap(const bool& v);
    bool GetReadOnly() const { return readOnly_; }
    void SetReadOnly(const bool& v);
    bool GetWantReturns() const { return wantReturns_; }
    void SetWantReturns(const bool& v) { wantReturns_ = v; }
    bool GetWantTabs() const { return wantTabs_; }
    void SetWantTabs(const bool& v);
    int GetMaxLength() const { return maxLength_; }
    void SetMaxLength(const int& v) { maxLength_ = v; }
    int GetSelStart() const;
    void SetSelStart(const int& v);
    int GetSelLength() const;
    void SetSelLength(const int& v);
    AnsiString GetSelText() const;
    void SetSelText(const AnsiString& v);
    bool GetModified() const;
    void SetModified(const bool& v);

    Property<TCustomMemo, TScrollStyle, &TCustomMemo::GetScrollBars, &TCustomMemo::SetScrollBars> ScrollBars{this};
    Property<TCustomMemo, bool, &TCustomMemo::GetWordWrap, &TCustomMemo::SetWordWrap> WordWrap{this};
    Property<TCustomMemo, bool, &TCustomMemo::GetReadOnly, &TCustomMemo::SetReadOnly> ReadOnly{this};
    Property<TCustomMemo, bool, &TCustomMemo::GetWantReturns, &TCustomMemo::SetWantReturns> WantReturns{this};
    Property<TCustomMemo, bool, &TCustomMemo::GetWantTabs, &TCustomMemo::SetWantTabs> WantTabs{this};
    Property<TCustomMemo, int, &TCustomMemo::GetMaxLength, &TCustomMemo::SetMaxLength> MaxLength{this};
    Property<TCustomMemo, int, &TCustomMemo::GetSelStart, &TCustomMemo::SetSelStart> SelStart{this};
    Property<TCustomMemo, int, &TCustomMemo::GetSelLength, &TCustomMemo::SetSelLength> SelLength{this};
    Property<TCustomMemo, AnsiString, &TCustomMemo::GetSelText, &TCustomMemo::SetSelText> SelText{this};
    Property<TCustomMemo, bool, &TCustomMemo::GetModified, &TCustomMemo::SetModified> Modified{this};

    // The lines, kept in step with the text both ways.
    TStrings* const Lines;
    TNotifyEvent OnChange;

    // Adds the lines at the end, then lets the first lines go until at
    // most keep are left (keep <= 0: none go), in one change of the text:
    // one layout pass however many lines come and go.
    void AppendLines(const std::vector<AnsiString>& lines, int keep);

protected:
    // widget: a QPlainTextEdit or a QTextEdit.
    TCustomMemo(TComponent* AOwner, QWidget* widget);
    void SetTextBuf(const AnsiString& value) override;
    virtual void Change();
    bool WantsKey(WORD Key, TShiftState Shift) const override;
    void KeyPress(char& Key) override;
    void ApplyColor() override;
    QTextDocument* Document() const { return doc_; }

private:
    friend class TMemoStrings;
    void applyWrap();
    void endProgrammatic();
    QTextDocument* doc_;
    int programmatic_ = 0;
    bool changedMeanwhile_ = false;
    TScrollStyle scrollBars_ = ssNone;
    bool wordWrap_ = true;
    bool readOnly_ = false;
    bool wantReturns_ = true;
    bool wantTabs_ = false;
    int maxLength_ = 0;
};

class TMemo : public TCustomMemo {
public:
    explicit TMemo(TComponent* AOwner);
    AnsiString ClassName() const override { return "TMemo"; }
};

class TButton : public TWinControl {
public:
    explicit TButton(TComponent* AOwner);
    ~TButton() override;
    AnsiString ClassName() const override { return "TButton"; }

    // Sets the form's ModalResult to the button's, then fires OnClick.
    void Click() override;

    bool GetDefault() const { return default_; }
    void SetDefault(const bool& v);
    bool GetCancel() const { return cancel_; }
    void SetCancel(const bool& v) { cancel_ = v; }
    TModalResult GetModalResult() const { return modalResult_; }
    void SetModalResult(const TModalResult& v) { modalResult_ = v; }

    Property<TButton, bool, &TButton::GetDefault, &TButton::SetDefault> Default{this};
    Property<TButton, bool, &TButton::GetCancel, &TButton::SetCancel> Cancel{this};
    Property<TButton, TModalResult, &TButton::GetModalResult, &TButton::SetModalResult> ModalResult{this};

protected:
    void SetTextBuf(const AnsiString& value) override;
    bool ClicksFromMouse() const override { return false; }

private:
    QPushButton* button_;
    bool default_ = false;
    bool cancel_ = false;
    TModalResult modalResult_ = mrNone;
};

class TCheckBox : public TWinControl {
public:
    explicit TCheckBox(TComponent* AOwner);
    ~TCheckBox() override;
    AnsiString ClassName() const override { return "TCheckBox"; }

    bool GetChecked() const;
    // A change of the state fires OnClick, whoever makes it.
    void SetChecked(const bool& v);
    TCheckBoxState GetState() const;
    void SetState(const TCheckBoxState& v);
    bool GetAllowGrayed() const;
    void SetAllowGrayed(const bool& v);
    TAlignment GetAlignment() const { return alignment_; }
    void SetAlignment(const TAlignment& v);

    Property<TCheckBox, bool, &TCheckBox::GetChecked, &TCheckBox::SetChecked> Checked{this};
    Property<TCheckBox, TCheckBoxState, &TCheckBox::GetState, &TCheckBox::SetState> State{this};
    Property<TCheckBox, bool, &TCheckBox::GetAllowGrayed, &TCheckBox::SetAllowGrayed> AllowGrayed{this};
    Property<TCheckBox, TAlignment, &TCheckBox::GetAlignment, &TCheckBox::SetAlignment> Alignment{this};

protected:
    void SetTextBuf(const AnsiString& value) override;
    bool ClicksFromMouse() const override { return false; }

private:
    QCheckBox* box_;
    int programmatic_ = 0;
    TAlignment alignment_ = taRightJustify;
};

// Radio buttons with the same parent exclude each other.
class TRadioButton : public TWinControl {
public:
    explicit TRadioButton(TComponent* AOwner);
    ~TRadioButton() override;
    AnsiString ClassName() const override { return "TRadioButton"; }

    bool GetChecked() const;
    // Checking fires OnClick (the siblings it unchecks get none).
    void SetChecked(const bool& v);
    Property<TRadioButton, bool, &TRadioButton::GetChecked, &TRadioButton::SetChecked> Checked{this};

protected:
    void SetTextBuf(const AnsiString& value) override;
    bool ClicksFromMouse() const override { return false; }

private:
    QRadioButton* radio_;
    int programmatic_ = 0;
};

class TComboBox : public TWinControl {
public:
    explicit TComboBox(TComponent* AOwner);
    ~TComboBox() override;
    AnsiString ClassName() const override { return "TComboBox"; }

    AnsiString GetText() const override;
    // Removes the items and the text.
    void Clear();
    void SelectAll();

    int GetItemIndex() const;
    // Selects without firing OnChange or OnSelect.
    void SetItemIndex(const int& v);
    TComboBoxStyle GetStyle() const { return style_; }
    void SetStyle(const TComboBoxStyle& v);
    bool GetDroppedDown() const;
    void SetDroppedDown(const bool& v);
    bool GetSorted() const { return sorted_; }
    void SetSorted(const bool& v);
    int GetDropDownCount() const;
    void SetDropDownCount(const int& v);
    int GetMaxLength() const { return maxLength_; }
    void SetMaxLength(const int& v);

    Property<TComboBox, int, &TComboBox::GetItemIndex, &TComboBox::SetItemIndex> ItemIndex{this};
    Property<TComboBox, TComboBoxStyle, &TComboBox::GetStyle, &TComboBox::SetStyle> Style{this};
    Property<TComboBox, bool, &TComboBox::GetDroppedDown, &TComboBox::SetDroppedDown> DroppedDown{this};
    Property<TComboBox, bool, &TComboBox::GetSorted, &TComboBox::SetSorted> Sorted{this};
    Property<TComboBox, int, &TComboBox::GetDropDownCount, &TComboBox::SetDropDownCount> DropDownCount{this};
    Property<TComboBox, int, &TComboBox::GetMaxLength, &TComboBox::SetMaxLength> MaxLength{this};

    TStrings* const Items;
    // The text changed: typed by the user, or set through Text.
    TNotifyEvent OnChange;
    // The user chose an item from the list (OnChange when unassigned).
    TNotifyEvent OnSelect;

protected:
    void SetTextBuf(const AnsiString& value) override;
    void TextChanged() override { Change(); }
    virtual void Change();
    virtual void Select();
    bool WantsKey(WORD Key, TShiftState Shift) const override;
    void ApplyColor() override;
    bool ClicksFromMouse() const override { return false; }

private:
    friend class TComboBoxStrings;
    void attachEdit();
    QComboBox* combo_;
    vclqt::ByteLengthValidator* validator_ = nullptr;
    int programmatic_ = 0;
    TComboBoxStyle style_ = csDropDown;
    bool sorted_ = false;
    int maxLength_ = 0;
};

class TListBox : public TWinControl {
public:
    explicit TListBox(TComponent* AOwner);
    ~TListBox() override;
    AnsiString ClassName() const override { return "TListBox"; }

    void Clear();
    void ClearSelection();
    void SelectAll();
    // The item at a point of the control, or -1 (with Existing false, the
    // index after the last item for a point below them).
    int ItemAtPos(const TPoint& Pos, bool Existing) const;

    // The selected item; with MultiSelect the item with the focus frame.
    int GetItemIndex() const;
    void SetItemIndex(const int& v);
    bool GetMultiSelect() const { return multiSelect_; }
    void SetMultiSelect(const bool& v);
    bool GetExtendedSelect() const { return extendedSelect_; }
    void SetExtendedSelect(const bool& v);
    // The number of selected items; -1 without MultiSelect.
    int GetSelCount() const;
    bool GetSelected(int index) const;
    void SetSelected(int index, bool value);
    bool GetSorted() const { return sorted_; }
    void SetSorted(const bool& v);
    int GetTopIndex() const;
    void SetTopIndex(const int& v);

    Property<TListBox, int, &TListBox::GetItemIndex, &TListBox::SetItemIndex> ItemIndex{this};
    Property<TListBox, bool, &TListBox::GetMultiSelect, &TListBox::SetMultiSelect> MultiSelect{this};
    Property<TListBox, bool, &TListBox::GetExtendedSelect, &TListBox::SetExtendedSelect> ExtendedSelect{this};
    ReadOnlyProperty<TListBox, int, &TListBox::GetSelCount> SelCount{this};
    Property<TListBox, bool, &TListBox::GetSorted, &TListBox::SetSorted> Sorted{this};
    Property<TListBox, int, &TListBox::GetTopIndex, &TListBox::SetTopIndex> TopIndex{this};

    // Selected[i]: read and write the selection of one item.
    class SelectedRef {
    public:
        SelectedRef(TListBox* box, int index) : box_(box), index_(index) {}
        operator bool() const { return box_->GetSelected(index_); }
        SelectedRef& operator=(bool v) {
            box_->SetSelected(index_, v);
            return *this;
        }

    private:
        TListBox* box_;
        int index_;
    };
    class SelectedProperty {
    public:
        explicit SelectedProperty(TListBox* box) : box_(box) {}
        SelectedProperty(const SelectedProperty&) = delete;
        SelectedRef operator[](int index) const { return SelectedRef(box_, index); }

    private:
        TListBox* box_;
    } Selected{this};

    TStrings* const Items;

protected:
    void ApplyColor() override;
    bool ClicksFromMouse() const override { return false; }

private:
    friend class TListBoxStrings;
    void applySelectionMode();
    QListWidget* list_;
    bool multiSelect_ = false;
    bool extendedSelect_ = true;
    bool sorted_ = false;
    int programmatic_ = 0;
};

class TGroupBox : public TCustomControl {
public:
    explicit TGroupBox(TComponent* AOwner);
    AnsiString ClassName() const override { return "TGroupBox"; }

protected:
    void SetTextBuf(const AnsiString& value) override;
    void AdjustClientRect(TRect& rect) const override;

private:
    QGroupBox* box_;
};

// A button or a label made in code and placed as a form resource places it.
TButton* NewButton(TComponent* owner, TWinControl* parent, const AnsiString& name, const AnsiString& caption,
                   int left, int top, int width, int height = 25);
TLabel* NewLabel(TComponent* owner, TWinControl* parent, const AnsiString& name, const AnsiString& caption,
                 int left, int top);
// An edit made in code, empty, placed at the given bounds.
TEdit* NewEdit(TComponent* owner, TWinControl* parent, const AnsiString& name, int left, int top, int width,
               int height = 21);
// A check box made in code, unchecked, placed at the given bounds.
TCheckBox* NewCheckBox(TComponent* owner, TWinControl* parent, const AnsiString& name, const AnsiString& caption,
                       int left, int top, int width, int height = 17);
