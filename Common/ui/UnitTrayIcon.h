// TOldTrayIcon: the mail program's icon in the notification area while the
// send engine runs with its window hidden. It adds and removes the icon,
// turns the icon's mouse messages into the owner's callbacks and times the
// status hint: when the mouse rests on the icon for HintDelay ticks of
// 100 ms the owner is asked to show its hint window above the cursor, and
// to hide it once the mouse leaves. After a double click or the menu no
// hint shows until the mouse has left the icon.
//
// The form is never shown. The five callbacks must all be given.
#pragma once
#include <functional>

#include "ExtCtrls.h"
#include "FormsUI.h"
#include "ImgList.h"
#include "Menus.h"
#include "QtTrayIcon.h"

class QIcon;

// What the notification area is told of the icon.
constexpr UINT NIF_MESSAGE = 0x1;
constexpr UINT NIF_ICON = 0x2;
struct TNotifyIconData {
    DWORD cbSize;
    HWND hWnd;
    UINT uID;
    UINT uFlags;
    UINT uCallbackMessage;
    const QIcon* hIcon;
};

class TOldTrayIcon : public TForm {
public:
    typedef std::function<void()> TTrayEvent;
    typedef std::function<void(int X, int Y)> TShowHintEvent;

    static constexpr int MaxIcons = 64;
    static constexpr DWORD IconDataSize = 508;

    // An empty name and an image list whose images are not 16 pixels wide
    // are reported (the icon is made all the same).
    TOldTrayIcon(TComponent* Owner, TImageList* AImageList, const AnsiString& AName, TTrayEvent AOnClick,
                 TTrayEvent AOnDblClick, TShowHintEvent AOnShowHint, TTrayEvent AOnHintTick,
                 TTrayEvent AOnHideHint, int AHintWidth, int AHintHeight, int AHintDelay, TPopupMenu* APopupMenu);
    ~TOldTrayIcon() override;
    AnsiString ClassName() const override { return "TOldTrayIcon"; }

    // Puts the icon (the image list's first image, else the application's
    // icon) into the notification area.
    void AddIcon();
    // Takes it out when it is there.
    void RemoveIcon();

    void FormCreate(TObject* Sender);
    void FormDestroy(TObject* Sender);
    // The window's messages: NotifyMessage carries one of the icon's mouse
    // messages in LParam; other messages need nothing here.
    virtual void WndProc(UINT Msg, UINT LParam);
    // The hint's clock (every 100 ms).
    void TimerHintTimer(TObject* Sender);

    TTimer* TimerHint;

    UINT NotifyMessage = 0;
    TNotifyIconData IconData{};
    // left, top, right, bottom of the mouse positions seen over the icon;
    // -1 until one was seen.
    int IconRect[4] = {-1, -1, -1, -1};
    // The image list's images as icons (owned).
    QIcon* Icons[MaxIcons] = {};
    bool HintShown = false;
    bool IconShown = false;
    bool HasImageList = false;
    int HintDelay = 0;
    int HintTicks = 0;
    int IconCount = 0;
    TPopupMenu* PopupMenu = nullptr;
    TImageList* ImageList = nullptr;
    // The icon's name (not the component's); never empty.
    AnsiString Name;
    bool Clicked = false;
    int HintWidth = 0;
    int HintHeight = 0;
    TTrayEvent OnClick;
    TTrayEvent OnDblClick;
    TShowHintEvent OnShowHint;
    TTrayEvent OnHintTick;
    TTrayEvent OnHideHint;

    // The icon in the desktop's notification area.
    TNotifyIcon* NotifyIcon = nullptr;

private:
    bool mouseOverIcon() const;
};
