/*
 * Implements the speed button on top of a Qt tool button. Each setter stores its value in a field
 * and mirrors it onto the widget, and a widget click reaches Click through the clicked signal. The
 * down state lives in down_ and groupIndex_, and applyDown is the one place that pushes both onto
 * the widget's checkable, checked and pressed flags. A group is kept to one button down by
 * scanning the parent's controls for speed buttons with the same GroupIndex, so a group only spans
 * siblings.
 */
#include "Buttons.h"

#include <QIcon>
#include <QPixmap>
#include <QToolButton>

#include "WidgetSupport.h"

using namespace vclqt;

// The base class is handed the new QToolButton, and button_ keeps the same pointer with its real
// type. The clicked handler runs Click through Guard.
TSpeedButton::TSpeedButton(TComponent* AOwner)
    : TGraphicControl(AOwner, new QToolButton), button_(static_cast<QToolButton*>(widget_)), glyph_(new TBitmap) {
    button_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    SetBounds(0, 0, 23, 22);
    QObject::connect(button_, &QToolButton::clicked, button_, [this] { Guard([this] { Click(); }); });
}

TSpeedButton::~TSpeedButton() {
    DisconnectWidget();
    delete glyph_;
}

void TSpeedButton::SetTextBuf(const AnsiString& value) {
    text_ = value;
    button_->setText(ToQString(value));
    // With no caption the button shows its icon alone; otherwise the text sits beside the icon.
    button_->setToolButtonStyle(value.IsEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
}

void TSpeedButton::SetFlat(const bool& v) {
    flat_ = v;
    button_->setAutoRaise(v);
}

// The picture is copied into the button's own bitmap, so the caller keeps v. A null or empty
// bitmap clears the icon.
void TSpeedButton::SetGlyph(TBitmap* const& v) {
    glyph_->Assign(v);
    if (v && !v->GetEmpty())
        button_->setIcon(QIcon(glyph_->Pixmap()));
    else
        button_->setIcon(QIcon());
}

// Outside a group (GroupIndex 0) the widget is neither checkable nor held down. In a group it is
// checked and pressed exactly when down_ is set.
void TSpeedButton::applyDown() {
    button_->setCheckable(groupIndex_ != 0);
    button_->setChecked(groupIndex_ != 0 && down_);
    button_->setDown(groupIndex_ == 0 ? false : down_);
}

void TSpeedButton::SetGroupIndex(const int& v) {
    groupIndex_ = v;
    // Leaving a group raises the button.
    if (v == 0) down_ = false;
    applyDown();
}

void TSpeedButton::SetDown(const bool& v) {
    if (groupIndex_ == 0) {
        down_ = false;
        applyDown();
        return;
    }
    if (v == down_) {
        applyDown();
        return;
    }
    // Raising is refused when no other button of the group is down, unless AllowAllUp is set.
    // applyDown then puts the widget back to the unchanged state.
    if (!v && !allowAllUp_) {
        // The last button down of a group stays down.
        bool otherDown = false;
        if (parent_)
            for (int i = 0; i < parent_->GetControlCount(); ++i) {
                auto* b = dynamic_cast<TSpeedButton*>(parent_->GetControl(i));
                if (b && b != this && b->groupIndex_ == groupIndex_ && b->down_) otherDown = true;
            }
        if (!otherDown) {
            applyDown();
            return;
        }
    }
    down_ = v;
    // Going down raises every other down button with this GroupIndex among the parent's controls.
    // Their fields are written directly, so their own SetDown rules are not run again.
    if (v && parent_) {
        for (int i = 0; i < parent_->GetControlCount(); ++i) {
            auto* b = dynamic_cast<TSpeedButton*>(parent_->GetControl(i));
            if (b && b != this && b->groupIndex_ == groupIndex_ && b->down_) {
                b->down_ = false;
                b->applyDown();
            }
        }
    }
    applyDown();
}

void TSpeedButton::Click() {
    // In a group, a click presses the button, or toggles it when AllowAllUp is set. The base Click
    // runs after the state has changed.
    if (groupIndex_ != 0) SetDown(allowAllUp_ ? !down_ : true);
    TGraphicControl::Click();
}

TSpeedButton* NewToolButton(TComponent* owner, TWinControl* parent, const AnsiString& name, const AnsiString& caption,
                            const AnsiString& hint, int left, int top, int width, int height) {
    TSpeedButton* button = NewCaptioned<TSpeedButton>(owner, parent, name, caption, left, top, width, height);
    // Set through the property, so SetFlat also turns on the widget's auto-raise.
    button->Flat = true;
    if (!hint.IsEmpty()) {
        button->Hint = hint;
        button->ShowHint = true;
    }
    return button;
}
