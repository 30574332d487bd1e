/*
 * Runs the tray icon. The constructor stores the image list, the callbacks and the hint's size and
 * delay. FormCreate turns up to MaxIcons images into owned QIcons and registers the notify
 * message, and AddIcon and RemoveIcon put the first icon into the notification area and take it
 * out. TNotifyIcon's mouse messages reach WndProc, which records the icon's bounds and fires the
 * callbacks. TimerHintTimer uses those bounds, HintTicks, Clicked and HintShown to show and hide
 * the hint.
 */
#include "UnitTrayIcon.h"

#include <QIcon>

#include <algorithm>

#include "Forms.h"
#include "InfoBox.h"

TOldTrayIcon::TOldTrayIcon(TComponent* Owner, TImageList* AImageList, const AnsiString& AName, TTrayEvent AOnClick,
                           TTrayEvent AOnDblClick, TShowHintEvent AOnShowHint, TTrayEvent AOnHintTick,
                           TTrayEvent AOnHideHint, int AHintWidth, int AHintHeight, int AHintDelay,
                           TPopupMenu* APopupMenu)
    : TForm(Owner) {
    SetName("OldTrayIcon");
    TimerHint = new TTimer(this);
    TimerHint->Name = "TimerHint";
    TimerHint->Interval = 100;
    TimerHint->OnTimer = [this](TObject* Sender) { TimerHintTimer(Sender); };
    OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
    OnDestroy = [this](TObject* Sender) { FormDestroy(Sender); };
    // Every mouse message is sent through WndProc under NotifyMessage, which stays 0 until
    // FormCreate registers it; WndProc drops messages until then.
    NotifyIcon = new TNotifyIcon([this](UINT mouseMessage) { WndProc(NotifyMessage, mouseMessage); });

    if (AName.IsEmpty()) InfoBox("TTrayIcon このクラスは動的に生成する必要があります");
    Name = AName;
    ImageList = AImageList;
    HasImageList = ImageList != nullptr;
    // Only the width is checked; the height is not.
    if (HasImageList && ImageList->GetWidth() != 16) InfoBox("ImageListのサイズは16*16にしてください。");
    OnClick = std::move(AOnClick);
    OnDblClick = std::move(AOnDblClick);
    OnShowHint = std::move(AOnShowHint);
    OnHintTick = std::move(AOnHintTick);
    OnHideHint = std::move(AOnHideHint);
    HintWidth = AHintWidth;
    HintHeight = AHintHeight;
    HintDelay = AHintDelay;
    PopupMenu = APopupMenu;
    DoCreate();
}

TOldTrayIcon::~TOldTrayIcon() {
    BeforeDestruction();
    delete NotifyIcon;
}

void TOldTrayIcon::FormCreate(TObject* Sender) {
    (void)Sender;
    // Only the first icon is ever shown; the store holds at most 64.
    IconCount = 0;
    if (HasImageList) {
        // Capping at MaxIcons keeps Icons in bounds: a list of 70 images gives 64 icons.
        const int count = std::min(ImageList->GetCount(), MaxIcons);
        for (int i = 0; i < count; ++i) Icons[IconCount++] = new QIcon(ImageList->Icon(i));
    }
    NotifyMessage = RegisterWindowMessage("IconNotify");
    // All four bounds go back to -1, so the first mouse move sets each of them.
    for (int& bound : IconRect) bound = -1;
    HintShown = false;
    IconShown = false;
    Clicked = false;
    HintTicks = 0;
}

void TOldTrayIcon::FormDestroy(TObject* Sender) {
    (void)Sender;
    for (int i = 0; i < IconCount; ++i) {
        delete Icons[i];
        Icons[i] = nullptr;
    }
    IconCount = 0;
    if (IconShown) RemoveIcon();
}

void TOldTrayIcon::AddIcon() {
    IconData = TNotifyIconData{};
    IconData.cbSize = IconDataSize;
    IconData.hWnd = Handle;
    IconData.uFlags = NIF_MESSAGE | NIF_ICON;
    IconData.uCallbackMessage = NotifyMessage;
    // Without an image (an empty image list too) the application's icon.
    IconData.hIcon = HasImageList && IconCount > 0 ? Icons[0] : nullptr;
    NotifyIcon->Add(IconData.hIcon, "");
    IconShown = true;
}

void TOldTrayIcon::RemoveIcon() {
    if (!IconShown) return;
    IconData.cbSize = IconDataSize;
    IconData.hWnd = Handle;
    NotifyIcon->Remove();
    IconShown = false;
}

void TOldTrayIcon::WndProc(UINT Msg, UINT LParam) {
    if (Msg != NotifyMessage || NotifyMessage == 0) return;
    switch (LParam) {
    case WM_MOUSEMOVE: {
        const TPoint p = GetCursorPos();
        // The bounds only grow: moves at 100,50 and then 110,58 leave IconRect at 100,50,110,58.
        if (IconRect[0] == -1 || p.x < IconRect[0]) IconRect[0] = p.x;
        if (IconRect[1] == -1 || p.y < IconRect[1]) IconRect[1] = p.y;
        if (IconRect[2] == -1 || p.x > IconRect[2]) IconRect[2] = p.x;
        if (IconRect[3] == -1 || p.y > IconRect[3]) IconRect[3] = p.y;
        break;
    }
    // A single click hides the hint but leaves Clicked unset, so the hint may come back while the
    // mouse stays on the icon.
    case WM_LBUTTONDOWN:
        OnHideHint();
        OnClick();
        break;
    case WM_LBUTTONDBLCLK:
        Clicked = true;
        OnHideHint();
        OnDblClick();
        break;
    case WM_RBUTTONDOWN: {
        // With no menu, a right click changes nothing, Clicked included.
        if (!PopupMenu) break;
        Clicked = true;
        const TPoint p = GetCursorPos();
        // Let the application take the foreground first, so that the menu
        // closes when the user clicks elsewhere.
        Application->ProcessMessages();
        OnHideHint();
        PopupMenu->Popup(p.x, p.y);
        break;
    }
    default: break;
    }
}

bool TOldTrayIcon::mouseOverIcon() const {
    TRect area;
    if (!NotifyIcon->GetAreaRect(area)) return false;
    const TPoint p = GetCursorPos();
    const bool inArea = p.x >= area.Left && p.x < area.Right && p.y >= area.Top && p.y < area.Bottom;
    // The cursor must be inside the notification area (right and bottom excluded) and inside the
    // recorded bounds (edges included); when the area is unknown, the answer is false.
    return inArea && p.x >= IconRect[0] && p.x <= IconRect[2] && p.y >= IconRect[1] && p.y <= IconRect[3];
}

void TOldTrayIcon::TimerHintTimer(TObject* Sender) {
    (void)Sender;
    if (mouseOverIcon()) {
        if (HintShown) {
            // While the hint is up, each tick calls OnHintTick so the owner can refresh it.
            OnHintTick();
            return;
        }
        ++HintTicks;
        // At the delay or past it: ticks counted while a click kept the
        // hint away still count once the mouse has left and come back.
        if (HintTicks >= HintDelay && !Clicked) {
            const TPoint p = GetCursorPos();
            int x = p.x;
            // With the cursor at 1900,1000, a hint of 200 by 100 and a screen 1920 wide, the hint
            // goes to 1720,900; when the hint would go above the screen, its top is at the
            // cursor's y instead.
            int y = p.y - HintHeight;
            if (x + HintWidth > Screen->Width) x = Screen->Width - HintWidth;
            if (y < 0) y = p.y;
            // The owner gets its first update before the hint appears.
            OnHintTick();
            OnShowHint(x, y);
            HintShown = true;
        }
        return;
    }
    // Leaving the icon lifts the click's block.
    Clicked = false;
    if (HintShown) {
        OnHideHint();
        HintShown = false;
        HintTicks = 0;
    }
}
