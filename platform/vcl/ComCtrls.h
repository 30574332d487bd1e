// Page controls, status bars, progress bars and the rich edit.
#pragma once
#include <vector>

#include "Controls.h"
#include "StdCtrls.h"

class QTabBar;
class QProgressBar;
class QLabel;
class TPageControl;

enum TTabStyle { tsTabs, tsButtons, tsFlatButtons };
typedef std::function<void(TObject* Sender, bool& AllowChange)> TTabChangingEvent;

// One page of a page control: its Parent (or PageControl) is the page
// control. Only the active page is Visible.
class TTabSheet : public TWinControl {
public:
    explicit TTabSheet(TComponent* AOwner);
    AnsiString ClassName() const override { return "TTabSheet"; }

    TPageControl* GetPageControl() const;
    void SetPageControl(TPageControl* const& v);
    int GetPageIndex() const;
    void SetPageIndex(const int& v);
    bool GetTabVisible() const { return tabVisible_; }
    void SetTabVisible(const bool& v);
    // The index of the page's tab among the shown tabs, or -1.
    int GetTabIndex() const;
    int GetImageIndex() const { return imageIndex_; }
    void SetImageIndex(const int& v) { imageIndex_ = v; }

    Property<TTabSheet, TPageControl*, &TTabSheet::GetPageControl, &TTabSheet::SetPageControl> PageControl{this};
    Property<TTabSheet, int, &TTabSheet::GetPageIndex, &TTabSheet::SetPageIndex> PageIndex{this};
    Property<TTabSheet, bool, &TTabSheet::GetTabVisible, &TTabSheet::SetTabVisible> TabVisible{this};
    ReadOnlyProperty<TTabSheet, int, &TTabSheet::GetTabIndex> TabIndex{this};
    Property<TTabSheet, int, &TTabSheet::GetImageIndex, &TTabSheet::SetImageIndex> ImageIndex{this};

    TNotifyEvent OnShow;
    TNotifyEvent OnHide;

protected:
    void SetTextBuf(const AnsiString& value) override;

private:
    friend class TPageControl;
    bool tabVisible_ = true;
    int imageIndex_ = -1;
};

// Setting ActivePage or ActivePageIndex fires no event; a click on a tab
// fires OnChanging (which may refuse) and then OnChange.
class TPageControl : public TWinControl {
public:
    explicit TPageControl(TComponent* AOwner);
    ~TPageControl() override;
    AnsiString ClassName() const override { return "TPageControl"; }

    TTabSheet* FindNextPage(TTabSheet* CurPage, bool GoForward, bool CheckTabVisible) const;
    void SelectNextPage(bool GoForward, bool CheckTabVisible = true);

    int GetPageCount() const { return static_cast<int>(pages_.size()); }
    TTabSheet* GetPage(int index) const;
    TTabSheet* GetActivePage() const { return active_; }
    void SetActivePage(TTabSheet* const& v);
    int GetActivePageIndex() const;
    void SetActivePageIndex(const int& v);
    int GetTabIndex() const { return active_ ? active_->GetTabIndex() : -1; }
    TTabStyle GetStyle() const { return style_; }
    void SetStyle(const TTabStyle& v) { style_ = v; }

    ReadOnlyProperty<TPageControl, int, &TPageControl::GetPageCount> PageCount{this};
    IndexedProperty<TPageControl, TTabSheet*, int, &TPageControl::GetPage> Pages{this};
    Property<TPageControl, TTabSheet*, &TPageControl::GetActivePage, &TPageControl::SetActivePage> ActivePage{this};
    Property<TPageControl, int, &TPageControl::GetActivePageIndex, &TPageControl::SetActivePageIndex>
        ActivePageIndex{this};
    ReadOnlyProperty<TPageControl, int, &TPageControl::GetTabIndex> TabIndex{this};
    Property<TPageControl, TTabStyle, &TPageControl::GetStyle, &TPageControl::SetStyle> Style{this};

    TNotifyEvent OnChange;
    TTabChangingEvent OnChanging;

    QWidget* ClientWidget() const override { return area_; }
    // A click on the tab of a page, as the user makes it.
    void ClickTab(TTabSheet* page);

protected:
    void ControlInserted(TControl* AControl) override;
    void ControlRemoved(TControl* AControl) override;
    void AlignControls(TControl* AControl, TRect& rect) override;
    void BoundsChanged(bool sizeChanged) override;

private:
    friend class TTabSheet;
    void rebuildTabs();
    void layoutPages();
    void movePage(TTabSheet* page, int index);
    QTabBar* tabBar_;
    QWidget* area_;
    std::vector<TTabSheet*> pages_;
    TTabSheet* active_ = nullptr;
    TTabStyle style_ = tsTabs;
    int programmatic_ = 0;
};

// A page made in code and added last to pages.
TTabSheet* NewTabSheet(TComponent* owner, TPageControl* pages, const AnsiString& name, const AnsiString& caption);

class TStatusBar;

class TStatusPanel : public TPersistent {
public:
    explicit TStatusPanel(TStatusBar* bar) : bar_(bar) {}
    AnsiString ClassName() const override { return "TStatusPanel"; }

    AnsiString GetText() const { return text_; }
    void SetText(const AnsiString& v);
    int GetWidth() const { return width_; }
    void SetWidth(const int& v);
    TAlignment GetAlignment() const { return alignment_; }
    void SetAlignment(const TAlignment& v);
    int GetIndex() const;

    Property<TStatusPanel, AnsiString, &TStatusPanel::GetText, &TStatusPanel::SetText> Text{this};
    Property<TStatusPanel, int, &TStatusPanel::GetWidth, &TStatusPanel::SetWidth> Width{this};
    Property<TStatusPanel, TAlignment, &TStatusPanel::GetAlignment, &TStatusPanel::SetAlignment> Alignment{this};
    ReadOnlyProperty<TStatusPanel, int, &TStatusPanel::GetIndex> Index{this};

private:
    TStatusBar* bar_;
    AnsiString text_;
    int width_ = 50;
    TAlignment alignment_ = taLeftJustify;
};

class TStatusPanels : public TPersistent {
public:
    explicit TStatusPanels(TStatusBar* bar) : bar_(bar) {}
    ~TStatusPanels() override;
    AnsiString ClassName() const override { return "TStatusPanels"; }

    TStatusPanel* Add();
    void Delete(int index);
    void Clear();
    int GetCount() const { return static_cast<int>(panels_.size()); }
    TStatusPanel* GetItem(int index) const;

    ReadOnlyProperty<TStatusPanels, int, &TStatusPanels::GetCount> Count{this};
    IndexedProperty<TStatusPanels, TStatusPanel*, int, &TStatusPanels::GetItem> Items{this};
    TStatusPanel* operator[](int index) const { return GetItem(index); }

private:
    friend class TStatusPanel;
    TStatusBar* bar_;
    std::vector<TStatusPanel*> panels_;
};

// Aligned to the bottom of its parent. With SimplePanel it shows
// SimpleText alone; otherwise its panels, the last one taking the rest.
class TStatusBar : public TWinControl {
public:
    explicit TStatusBar(TComponent* AOwner);
    ~TStatusBar() override;
    AnsiString ClassName() const override { return "TStatusBar"; }

    bool GetSimplePanel() const { return simplePanel_; }
    void SetSimplePanel(const bool& v);
    AnsiString GetSimpleText() const { return simpleText_; }
    void SetSimpleText(const AnsiString& v);

    Property<TStatusBar, bool, &TStatusBar::GetSimplePanel, &TStatusBar::SetSimplePanel> SimplePanel{this};
    Property<TStatusBar, AnsiString, &TStatusBar::GetSimpleText, &TStatusBar::SetSimpleText> SimpleText{this};

    TStatusPanels* const Panels;

    // The text shown in a panel (the simple text in simple mode).
    AnsiString ShownText(int panel) const;

protected:
    void BoundsChanged(bool sizeChanged) override;

private:
    friend class TStatusPanel;
    friend class TStatusPanels;
    void relayout();
    std::vector<QLabel*> labels_;
    bool simplePanel_ = false;
    AnsiString simpleText_;
};

// A status bar made in code at the bottom of parent, showing one simple
// text unless simplePanel is false (then its panels).
TStatusBar* NewStatusBar(TComponent* owner, TWinControl* parent, const AnsiString& name, bool simplePanel = true);

class TProgressBar : public TWinControl {
public:
    explicit TProgressBar(TComponent* AOwner);
    AnsiString ClassName() const override { return "TProgressBar"; }

    // Position grows by Step; past Max it starts again at Min.
    void StepIt();
    void StepBy(int Delta);

    int GetMin() const { return min_; }
    void SetMin(const int& v);
    int GetMax() const { return max_; }
    void SetMax(const int& v);
    int GetPosition() const { return position_; }
    // Kept within Min..Max.
    void SetPosition(const int& v);
    int GetStep() const { return step_; }
    void SetStep(const int& v) { step_ = v; }

    Property<TProgressBar, int, &TProgressBar::GetMin, &TProgressBar::SetMin> Min{this};
    Property<TProgressBar, int, &TProgressBar::GetMax, &TProgressBar::SetMax> Max{this};
    Property<TProgressBar, int, &TProgressBar::GetPosition, &TProgressBar::SetPosition> Position{this};
    Property<TProgressBar, int, &TProgressBar::GetStep, &TProgressBar::SetStep> Step{this};

private:
    void apply();
    QProgressBar* bar_;
    int min_ = 0;
    int max_ = 100;
    int position_ = 0;
    int step_ = 10;
};

// A multi-line edit with the rich edit's commands. Text is plain (there
// is no rich-text file format); PlainText is kept for the callers.
class TRichEdit : public TCustomMemo {
public:
    explicit TRichEdit(TComponent* AOwner);
    AnsiString ClassName() const override { return "TRichEdit"; }

    // Prints the text on the default printer, as a job named Caption.
    void Print(const AnsiString& Caption);

    bool GetPlainText() const { return plainText_; }
    void SetPlainText(const bool& v) { plainText_ = v; }
    bool GetHideSelection() const { return hideSelection_; }
    void SetHideSelection(const bool& v) { hideSelection_ = v; }
    Property<TRichEdit, bool, &TRichEdit::GetPlainText, &TRichEdit::SetPlainText> PlainText{this};
    Property<TRichEdit, bool, &TRichEdit::GetHideSelection, &TRichEdit::SetHideSelection> HideSelection{this};

private:
    bool plainText_ = false;
    bool hideSelection_ = true;
};
