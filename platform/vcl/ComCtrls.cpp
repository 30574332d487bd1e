/*
 * Implements tabbed pages, status bars, progress bars and a plain-text rich edit on Qt widgets. A
 * page control keeps its sheets in pages_ and rebuilds the Qt tab bar from the sheets whose tabs
 * are visible, so tab indexes and page indexes differ once a tab is hidden. A click on a tab comes
 * back through currentChanged into ClickTab, which asks OnChanging before calling SetActivePage.
 * programmatic_ stops the control's own tab rebuilds from looking like clicks. A status bar keeps
 * one QLabel per panel (one in simple mode), and any change to a panel or to the bar's size lays
 * them all out again.
 */
#include "ComCtrls.h"

#include <QLabel>
#include <QPrinter>
#include <QProgressBar>
#include <QApplication>
#include <QTabBar>
#include <QTextDocument>
#include <QTextEdit>
#include <algorithm>

#include "WidgetSupport.h"

using namespace vclqt;

// ---- TTabSheet ----

TTabSheet::TTabSheet(TComponent* AOwner) : TWinControl(AOwner, new QWidget) {
    tabStop_ = false;
    widget_->setFocusPolicy(Qt::NoFocus);
    // Hidden until its page control makes it the active page.
    visible_ = false;
    parentColor_ = true;
    ApplyColor();
}

// Null when there is no parent or the parent is not a page control.
TPageControl* TTabSheet::GetPageControl() const { return dynamic_cast<TPageControl*>(parent_); }

void TTabSheet::SetPageControl(TPageControl* const& v) { SetParent(v); }

// The position in pages_, which is the order of insertion and moves. It is -1 without a page
// control.
int TTabSheet::GetPageIndex() const {
    TPageControl* pc = GetPageControl();
    if (!pc) return -1;
    auto it = std::find(pc->pages_.begin(), pc->pages_.end(), this);
    return it == pc->pages_.end() ? -1 : static_cast<int>(it - pc->pages_.begin());
}

// Does nothing without a page control; movePage clamps the index.
void TTabSheet::SetPageIndex(const int& v) {
    if (TPageControl* pc = GetPageControl()) pc->movePage(this, v);
}

void TTabSheet::SetTabVisible(const bool& v) {
    // Skipping an unchanged value avoids a needless rebuild of every tab.
    if (v == tabVisible_) return;
    tabVisible_ = v;
    if (TPageControl* pc = GetPageControl()) pc->rebuildTabs();
}

// Counts only the visible tabs before this page. With pages A, B (tab hidden) and C, C's tab index
// is 1 while its page index is 2.
int TTabSheet::GetTabIndex() const {
    TPageControl* pc = GetPageControl();
    if (!pc || !tabVisible_) return -1;
    int n = 0;
    for (TTabSheet* p : pc->pages_) {
        if (p == this) return n;
        if (p->tabVisible_) ++n;
    }
    return -1;
}

void TTabSheet::SetTextBuf(const AnsiString& value) {
    // Rebuilding the tabs lets a shown tab pick up the new title.
    text_ = value;
    if (TPageControl* pc = GetPageControl()) pc->rebuildTabs();
}

TTabSheet* NewTabSheet(TComponent* owner, TPageControl* pages, const AnsiString& name, const AnsiString& caption) {
    auto* sheet = new TTabSheet(owner);
    sheet->Name = name;
    sheet->Caption = caption;
    // Set last, so the page joins a control that already knows its name and caption. A page
    // control with no active page activates it.
    sheet->PageControl = pages;
    return sheet;
}

// ---- TPageControl ----

TPageControl::TPageControl(TComponent* AOwner)
    : TWinControl(AOwner, new QWidget), tabBar_(new QTabBar(widget_)), area_(new QWidget(widget_)) {
    tabBar_->setDrawBase(true);
    tabBar_->setExpanding(false);
    tabBar_->show();
    area_->show();
    AttachWidget(tabBar_);
    parentColor_ = true;
    SetBounds(0, 0, 289, 193);
    ApplyColor();
    // Maps the Qt tab index back to a page by counting only pages with visible tabs, the same
    // order rebuildTabs adds them in. Signals raised while programmatic_ is non-zero are ignored,
    // and so is the -1 that Qt sends when the bar empties.
    QObject::connect(tabBar_, &QTabBar::currentChanged, widget_, [this](int tab) {
        if (programmatic_ || tab < 0) return;
        Guard([this, tab] {
            int n = 0;
            for (TTabSheet* p : pages_) {
                if (!p->tabVisible_) continue;
                if (n++ == tab) {
                    ClickTab(p);
                    return;
                }
            }
        });
    });
}

TPageControl::~TPageControl() { DisconnectWidget(); }

void TPageControl::ClickTab(TTabSheet* page) {
    // A null page or the already active page does nothing.
    if (!page || page == active_) return;
    bool allow = true;
    if (OnChanging) OnChanging(this, allow);
    // Qt has already moved its current tab. Rebuilding puts it back on the active page when
    // OnChanging refuses.
    if (!allow) {
        rebuildTabs();
        return;
    }
    SetActivePage(page);
    if (OnChange) OnChange(this);
}

TTabSheet* TPageControl::GetPage(int index) const {
    // Throws EListError for an index outside 0..PageCount-1.
    if (index < 0 || index >= GetPageCount()) throw EListError("List index out of bounds (" + AnsiString(index) + ")");
    return pages_[index];
}

void TPageControl::SetActivePage(TTabSheet* const& v) {
    // A page owned by another control is ignored. Null hides the active page and leaves none.
    if (v && v->GetPageControl() != this) return;
    if (v == active_) return;
    TTabSheet* old = active_;
    // The focus on the page that goes moves to the tabs (as Ctrl+Tab
    // leaves it), not to whatever control comes next in the window.
    QWidget* focus = QApplication::focusWidget();
    if (old && focus && old->Widget()->isAncestorOf(focus) && tabBar_->isVisible()) tabBar_->setFocus(Qt::TabFocusReason);
    active_ = v;
    if (v) {
        // The new page is shown before the old one is hidden, so its OnShow fires before the old
        // page's OnHide.
        v->SetVisible(true);
        v->BringToFront();
        if (v->OnShow) v->OnShow(v);
    }
    if (old) {
        old->SetVisible(false);
        if (old->OnHide) old->OnHide(old);
    }
    // Moves the bar's current tab to the new page without firing ClickTab.
    rebuildTabs();
}

int TPageControl::GetActivePageIndex() const { return active_ ? active_->GetPageIndex() : -1; }

void TPageControl::SetActivePageIndex(const int& v) {
    // Any index out of range, -1 included, clears the active page.
    SetActivePage(v >= 0 && v < GetPageCount() ? pages_[v] : nullptr);
}

TTabSheet* TPageControl::FindNextPage(TTabSheet* CurPage, bool GoForward, bool CheckTabVisible) const {
    // With CheckTabVisible false every page counts; otherwise pages with hidden tabs are passed
    // over.
    return NextInCycle(pages_, CurPage, GoForward,
                       [&](TTabSheet* page) { return !CheckTabVisible || page->tabVisible_; });
}

void TPageControl::SelectNextPage(bool GoForward, bool CheckTabVisible) {
    TTabSheet* next = FindNextPage(active_, GoForward, CheckTabVisible);
    // Goes through ClickTab, so OnChanging may refuse and OnChange fires, as for a user's click.
    if (next && next != active_) ClickTab(next);
}

void TPageControl::ControlInserted(TControl* AControl) {
    auto* sheet = dynamic_cast<TTabSheet*>(AControl);
    // Children that are not sheets are not pages.
    if (!sheet) return;
    pages_.push_back(sheet);
    // New sheets go last and hidden. The first sheet becomes active; otherwise only the tabs are
    // rebuilt.
    sheet->SetVisible(false);
    layoutPages();
    if (!active_) SetActivePage(sheet);
    else rebuildTabs();
}

void TPageControl::ControlRemoved(TControl* AControl) {
    // By address: a page being deleted is no TTabSheet any more here.
    auto it = std::find_if(pages_.begin(), pages_.end(),
                           [AControl](TTabSheet* p) { return static_cast<TControl*>(p) == AControl; });
    if (it == pages_.end()) return;
    TTabSheet* sheet = *it;
    int index = static_cast<int>(it - pages_.begin());
    pages_.erase(it);
    // The page now at the removed index becomes active, or the new last one. With pages A, B, C
    // and active C removed, min(2, 1) = 1 activates B. While the control itself is being
    // destroyed, no page is activated and no tabs are rebuilt.
    if (active_ == sheet) {
        active_ = nullptr;
        if (!GetComponentState().Contains(csDestroying) && !pages_.empty())
            SetActivePage(pages_[std::min(index, GetPageCount() - 1)]);
    }
    if (!GetComponentState().Contains(csDestroying)) rebuildTabs();
}

void TPageControl::movePage(TTabSheet* page, int index) {
    auto it = std::find(pages_.begin(), pages_.end(), page);
    if (it == pages_.end()) return;
    pages_.erase(it);
    if (index < 0) index = 0;
    // The index is clamped after the page is taken out. With 4 pages, 9 becomes 3, which puts the
    // page last.
    if (index > GetPageCount()) index = GetPageCount();
    pages_.insert(pages_.begin() + index, page);
    rebuildTabs();
}

void TPageControl::rebuildTabs() {
    // Raised around the rebuild, because removing, adding and setting tabs make Qt emit
    // currentChanged, and those signals must not reach ClickTab.
    ++programmatic_;
    while (tabBar_->count() > 0) tabBar_->removeTab(tabBar_->count() - 1);
    int current = -1;
    for (TTabSheet* p : pages_) {
        if (!p->tabVisible_) continue;
        int i = tabBar_->addTab(ToQString(p->text_));
        if (p == active_) current = i;
    }
    // With no active page among the visible tabs this is -1, and an empty bar is hidden.
    tabBar_->setCurrentIndex(current);
    tabBar_->setVisible(tabBar_->count() > 0);
    --programmatic_;
    // Laid out after the tabs exist, because the bar's height depends on whether it has any.
    layoutPages();
}

void TPageControl::layoutPages() {
    // The bar takes its hinted height only when it has tabs, and the page area fills the rest,
    // never negative. A height of 193 with a 24-pixel bar gives an area 169 high.
    int tabH = tabBar_->count() > 0 ? tabBar_->sizeHint().height() : 0;
    tabBar_->setGeometry(0, 0, width_, tabH);
    area_->setGeometry(0, tabH, width_, std::max(0, height_ - tabH));
    // Every page, shown or not, is sized to fill the area.
    for (TTabSheet* p : pages_) p->SetBoundsFromParent(0, 0, area_->width(), area_->height());
}

void TPageControl::AlignControls(TControl* AControl, TRect& rect) {
    layoutPages();
    TWinControl::AlignControls(AControl, rect);
}

void TPageControl::BoundsChanged(bool sizeChanged) {
    if (sizeChanged) layoutPages();
    TWinControl::BoundsChanged(sizeChanged);
}

// ---- TStatusPanel(s) ----

void TStatusPanel::SetText(const AnsiString& v) {
    // Each panel setter stores the value and relays the whole bar, which resets every label's text
    // and geometry.
    text_ = v;
    bar_->relayout();
}

void TStatusPanel::SetWidth(const int& v) {
    width_ = v;
    bar_->relayout();
}

void TStatusPanel::SetAlignment(const TAlignment& v) {
    alignment_ = v;
    bar_->relayout();
}

int TStatusPanel::GetIndex() const {
    const auto& list = bar_->Panels->panels_;
    auto it = std::find(list.begin(), list.end(), this);
    // -1 when the panel is no longer in its bar's list.
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

TStatusPanels::~TStatusPanels() {
    // The collection owns its panels.
    for (TStatusPanel* p : panels_) delete p;
}

TStatusPanel* TStatusPanels::Add() {
    panels_.push_back(new TStatusPanel(bar_));
    bar_->relayout();
    return panels_.back();
}

void TStatusPanels::Delete(int index) {
    // GetItem throws EListError for a bad index before anything is erased.
    TStatusPanel* p = GetItem(index);
    panels_.erase(panels_.begin() + index);
    delete p;
    bar_->relayout();
}

void TStatusPanels::Clear() {
    for (TStatusPanel* p : panels_) delete p;
    panels_.clear();
    bar_->relayout();
}

TStatusPanel* TStatusPanels::GetItem(int index) const {
    if (index < 0 || index >= GetCount()) throw EListError("List index out of bounds (" + AnsiString(index) + ")");
    return panels_[index];
}

// ---- TStatusBar ----

TStatusBar::TStatusBar(TComponent* AOwner) : TWinControl(AOwner, new QWidget), Panels(new TStatusPanels(this)) {
    tabStop_ = false;
    widget_->setFocusPolicy(Qt::NoFocus);
    SetBounds(0, 0, 185, 19);
    ApplyColor();
    // Docks to the bottom of its parent unless Align is changed.
    SetAlign(alBottom);
    // Creates the labels, which none exist yet.
    relayout();
}

TStatusBar::~TStatusBar() {
    DisconnectWidget();
    // The bar owns its panel collection.
    delete Panels;
}

TStatusBar* NewStatusBar(TComponent* owner, TWinControl* parent, const AnsiString& name, bool simplePanel) {
    auto* bar = new TStatusBar(owner);
    bar->Name = name;
    bar->SimplePanel = simplePanel;
    bar->Align = alBottom;
    bar->Parent = parent;
    return bar;
}

void TStatusBar::SetSimplePanel(const bool& v) {
    simplePanel_ = v;
    relayout();
}

void TStatusBar::SetSimpleText(const AnsiString& v) {
    simpleText_ = v;
    relayout();
}

AnsiString TStatusBar::ShownText(int panel) const {
    // In simple mode only panel 0 has text. Any index out of range gives an empty string rather
    // than throwing.
    if (simplePanel_) return panel == 0 ? simpleText_ : AnsiString();
    return panel >= 0 && panel < Panels->GetCount() ? Panels->GetItem(panel)->GetText() : AnsiString();
}

void TStatusBar::BoundsChanged(bool sizeChanged) {
    TWinControl::BoundsChanged(sizeChanged);
    // Only a new size changes the labels' widths.
    if (sizeChanged) relayout();
}

void TStatusBar::relayout() {
    int n = simplePanel_ ? 1 : Panels->GetCount();
    // Grows or shrinks labels_ to match the panel count, deleting surplus labels.
    while (static_cast<int>(labels_.size()) < n) {
        auto* l = new QLabel(widget_);
        l->setTextFormat(Qt::PlainText);
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        l->setIndent(2);
        labels_.push_back(l);
    }
    while (static_cast<int>(labels_.size()) > n) {
        delete labels_.back();
        labels_.pop_back();
    }
    int x = 0;
    for (int i = 0; i < n; ++i) {
        QLabel* l = labels_[i];
        int w;
        Qt::Alignment align = Qt::AlignLeft;
        if (simplePanel_) {
            w = width_;
        } else {
            TStatusPanel* p = Panels->GetItem(i);
            // The last panel takes the rest of the width instead of its own. For a bar 185 wide
            // with panels 50, 60 and 50, the labels start at x 0, 50 and 110, and the last is 75
            // wide.
            w = i == n - 1 ? std::max(0, width_ - x) : p->GetWidth();
            if (p->GetAlignment() == taCenter) align = Qt::AlignHCenter;
            if (p->GetAlignment() == taRightJustify) align = Qt::AlignRight;
        }
        l->setAlignment(align | Qt::AlignVCenter);
        l->setText(ToQString(ShownText(i)));
        // Each label starts 2 pixels down and ends 2 pixels short of the next panel. Width and
        // height never go below 0.
        l->setGeometry(x, 2, std::max(0, w - 2), std::max(0, height_ - 2));
        l->show();
        x += w;
    }
}

// ---- TProgressBar ----

TProgressBar::TProgressBar(TComponent* AOwner) : TWinControl(AOwner, new QProgressBar), bar_(static_cast<QProgressBar*>(widget_)) {
    tabStop_ = false;
    bar_->setFocusPolicy(Qt::NoFocus);
    bar_->setTextVisible(false);
    SetBounds(0, 0, 150, 16);
    // Pushes the defaults 0..100 with position 0 into the Qt bar.
    apply();
}

void TProgressBar::apply() {
    // Skips all Qt calls when the bar already shows these values.
    if (bar_->minimum() == min_ && bar_->maximum() == max_ && bar_->value() == position_) return;
    // Drawn with the next paint of the window rather than at once (Qt's
    // bar paints itself on the spot when it moves visibly): a bar moved
    // thousands of times a second costs one paint per screen update.
    const bool painting = bar_->updatesEnabled();
    if (painting) bar_->setUpdatesEnabled(false);
    bar_->setRange(min_, max_);
    bar_->setValue(position_);
    // Painting is turned back on only if it was on before.
    if (painting) bar_->setUpdatesEnabled(true);
}

void TProgressBar::SetMin(const int& v) {
    // Raising Min drags Max and Position up with it, so min_ <= position_ <= max_ holds after
    // every setter.
    min_ = v;
    if (max_ < min_) max_ = min_;
    if (position_ < min_) position_ = min_;
    apply();
}

void TProgressBar::SetMax(const int& v) {
    // Lowering Max drags Min and Position down with it.
    max_ = v;
    if (min_ > max_) min_ = max_;
    if (position_ > max_) position_ = max_;
    apply();
}

void TProgressBar::SetPosition(const int& v) {
    // With a range of 0..100, 150 becomes 100 and -5 becomes 0.
    position_ = std::min(std::max(v, min_), max_);
    apply();
}

void TProgressBar::StepBy(int Delta) {
    // Summed in 64 bits so that a large Delta cannot overflow int.
    long long p = static_cast<long long>(position_) + Delta;
    // Going past Max wraps to Min, not to Min plus the excess, and falling below Min stops at Min.
    // At 95 in 0..100 with Delta 10, 105 gives 0.
    position_ = p > max_ ? min_ : static_cast<int>(std::max<long long>(p, min_));
    apply();
}

void TProgressBar::StepIt() { StepBy(step_); }

// ---- TRichEdit ----

TRichEdit::TRichEdit(TComponent* AOwner) : TCustomMemo(AOwner, new QTextEdit) {
    // Text pasted or dropped with formatting comes in as plain text.
    static_cast<QTextEdit*>(widget_)->setAcceptRichText(false);
}

void TRichEdit::Print(const AnsiString& Caption) {
    // Prints without a dialog, with the printer's default settings.
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(ToQString(Caption));
    Document()->print(&printer);
}
