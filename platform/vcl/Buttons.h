// Speed buttons: flat tool buttons that never take the focus; with a
// GroupIndex they stay down, one of a group at a time.
#pragma once
#include "Controls.h"

class QToolButton;

class TSpeedButton : public TGraphicControl {
public:
    explicit TSpeedButton(TComponent* AOwner);
    ~TSpeedButton() override;
    AnsiString ClassName() const override { return "TSpeedButton"; }

    // Fires OnClick; in a group, the button goes down first.
    void Click() override;

    bool GetFlat() const { return flat_; }
    void SetFlat(const bool& v);
    bool GetDown() const { return down_; }
    // Down raises the other buttons of the group (same parent, same
    // GroupIndex); without AllowAllUp the last one cannot go up.
    void SetDown(const bool& v);
    int GetGroupIndex() const { return groupIndex_; }
    void SetGroupIndex(const int& v);
    bool GetAllowAllUp() const { return allowAllUp_; }
    void SetAllowAllUp(const bool& v) { allowAllUp_ = v; }
    TBitmap* GetGlyph() const { return glyph_; }
    void SetGlyph(TBitmap* const& v);

    Property<TSpeedButton, bool, &TSpeedButton::GetFlat, &TSpeedButton::SetFlat> Flat{this};
    Property<TSpeedButton, bool, &TSpeedButton::GetDown, &TSpeedButton::SetDown> Down{this};
    Property<TSpeedButton, int, &TSpeedButton::GetGroupIndex, &TSpeedButton::SetGroupIndex> GroupIndex{this};
    Property<TSpeedButton, bool, &TSpeedButton::GetAllowAllUp, &TSpeedButton::SetAllowAllUp> AllowAllUp{this};
    // The picture (copied; the button keeps its own).
    Property<TSpeedButton, TBitmap*, &TSpeedButton::GetGlyph, &TSpeedButton::SetGlyph> Glyph{this};

protected:
    void SetTextBuf(const AnsiString& value) override;
    bool ClicksFromMouse() const override { return false; }

private:
    void applyDown();
    QToolButton* button_;
    TBitmap* glyph_;
    bool flat_ = false;
    bool down_ = false;
    bool allowAllUp_ = false;
    int groupIndex_ = 0;
};

// A flat tool button made in code, with its caption, at the given bounds;
// a hint, when given, is shown.
TSpeedButton* NewToolButton(TComponent* owner, TWinControl* parent, const AnsiString& name, const AnsiString& caption,
                            const AnsiString& hint, int left, int top, int width, int height);
