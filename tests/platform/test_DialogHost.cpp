#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "QtDialogHost.h"
#include "QtText.h"
#include "TestSupport.h"
#include "XDisplay.h"
#include "vcl.h"

namespace {

// The application of one test (these tests have no other).
struct TestApplication {
    int argc = 1;
    char arg0[5] = "test";
    char* argv[2] = {arg0, nullptr};
    QApplication app{argc, argv};
};

QMessageBox* ShownBox() { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); }

// Runs the events until done() holds (true), looking again at each event
// and every 10 ms; gives up after ms (false), a bound that only says when
// a test that will not pass stops.
bool RunEventsUntil(const std::function<bool()>& done, int ms = 30000) {
    QElapsedTimer clock;
    clock.start();
    QTimer tick;
    tick.start(10);
    while (!done()) {
        if (clock.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

const char* KindName(UINT flags) {
    static const char* const names[] = {"OK", "OK/Cancel", "Abort/Retry/Ignore", "Yes/No/Cancel", "Yes/No",
                                        "Retry/Cancel"};
    return names[flags & MB_TYPEMASK];
}

}  // namespace

TEST(DialogHost, DefaultAnswersFollowTheDefaultButton) {
    EXPECT_EQ(DefaultAnswer(MB_OK), IDOK);
    EXPECT_EQ(DefaultAnswer(MB_YESNO | MB_ICONQUESTION), IDYES);
    EXPECT_EQ(DefaultAnswer(MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(DefaultAnswer(MB_YESNOCANCEL | MB_DEFBUTTON3), IDCANCEL);
    EXPECT_EQ(DefaultAnswer(MB_OKCANCEL), IDOK);
}

TEST(DialogHost, ScriptedHostRecordsEveryBoxAndAnswersFromTheQueue) {
    Dialogs().Answer(IDNO);
    EXPECT_EQ(Application->MessageBox("削除しますか？", "確認", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(::MessageBox(nullptr, "text", "alert", MB_ICONINFORMATION | MB_TOPMOST), IDOK);
    Application->Title = "Corvane";
    ShowMessage("終了");
    ASSERT_EQ(Dialogs().Count(), 3u);
    EXPECT_EQ(Dialogs().Shown()[0].text, "削除しますか？");
    EXPECT_EQ(Dialogs().Shown()[0].caption, "確認");
    EXPECT_EQ(Dialogs().Shown()[0].flags, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(Dialogs().Shown()[1].caption, "alert");
    EXPECT_EQ(Dialogs().Last().caption, "Corvane");
    EXPECT_EQ(Dialogs().Last().flags, MB_OK);
}

// What Esc and the close box give, as the class library's boxes do: a
// box with キャンセル cancels, a box with OK alone says OK, and a box of
// はい/いいえ (or 中止/再試行/無視) has no such answer at all.
TEST(DialogHost, EscapeAnswersFollowTheKindOfBox) {
    struct Case {
        UINT flags;
        int escape;
        std::vector<int> buttons;
    };
    const Case cases[] = {
        {MB_OK, IDOK, {IDOK}},
        {MB_OKCANCEL, IDCANCEL, {IDOK, IDCANCEL}},
        {MB_ABORTRETRYIGNORE, 0, {IDABORT, IDRETRY, IDIGNORE}},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, IDCANCEL, {IDYES, IDNO, IDCANCEL}},
        {MB_YESNO | MB_ICONQUESTION, 0, {IDYES, IDNO}},
        {MB_RETRYCANCEL, IDCANCEL, {IDRETRY, IDCANCEL}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EscapeAnswer(c.flags), c.escape) << KindName(c.flags);
        for (int id : {IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO})
            EXPECT_EQ(HasButton(c.flags, id), std::find(c.buttons.begin(), c.buttons.end(), id) != c.buttons.end())
                << KindName(c.flags) << " " << id;
    }
}

// Scripted boxes take Esc as the real ones do, and a test cannot answer a
// box with a button it lacks (いいえ is no stand-in for a closed box).
TEST(DialogHost, ScriptedBoxesTakeEscAsTheRealOnesAndRefuseButtonsTheyLack) {
    std::vector<std::string> wrong;
    Dialogs().OnWrongAnswer = [&](const std::string& why) { wrong.push_back(why); };
    struct Case {
        UINT flags;
        std::vector<int> queued;  // 0: Esc
        int answer;
        int refused;
        bool wrongAnswer;
    };
    const Case cases[] = {
        {MB_OK, {0}, IDOK, 0, false},
        {MB_OKCANCEL, {0}, IDCANCEL, 0, false},
        {MB_YESNOCANCEL, {0}, IDCANCEL, 0, false},
        {MB_RETRYCANCEL, {0}, IDCANCEL, 0, false},
        // The box stays for Esc and takes the next answer.
        {MB_YESNO, {0, 0, IDNO}, IDNO, 2, false},
        {MB_ABORTRETRYIGNORE, {0, IDIGNORE}, IDIGNORE, 1, false},
        // Nothing more queued: Enter, its default button.
        {MB_YESNO | MB_DEFBUTTON2, {0}, IDNO, 1, false},
        // No キャンセル on a Yes/No box: reported, and the default given.
        {MB_YESNO, {IDCANCEL}, IDYES, 0, true},
        {MB_OK, {IDYES}, IDOK, 0, true},
    };
    for (const Case& c : cases) {
        wrong.clear();
        for (int id : c.queued) {
            if (id == 0) Dialogs().AnswerEscape();
            else Dialogs().Answer(id);
        }
        EXPECT_EQ(Application->MessageBox("よろしいですか？", "", c.flags), c.answer) << KindName(c.flags);
        EXPECT_EQ(Dialogs().Last().answer, c.answer);
        EXPECT_EQ(Dialogs().Last().refusedCloses, c.refused) << KindName(c.flags);
        EXPECT_EQ(wrong.size(), c.wrongAnswer ? 1u : 0u) << KindName(c.flags);
        EXPECT_EQ(Dialogs().PendingAnswers(), 0u);
    }
    ASSERT_EQ(wrong.size(), 1u);
    EXPECT_NE(wrong[0].find(u8"よろしいですか"), std::string::npos) << wrong[0];
}

// Real boxes, Esc and the close box through the window-system interface:
// a box with an escape answer gives it; a はい/いいえ box (or 中止/再試行/
// 無視) stays up, its window without a close box, and Enter then gives
// its default button.
TEST(DialogHost, QtBoxesTakeEscAndTheCloseBoxAsTheClassLibraryDoes) {
    TestApplication qt;
    QtDialogHost host;
    enum Action { Esc, CloseBox };
    struct Case {
        UINT flags;
        Action action;
        int answer;  // 0: the box stays
    };
    const Case cases[] = {
        {MB_OK, Esc, IDOK},
        {MB_OK, CloseBox, IDOK},
        {MB_OKCANCEL, Esc, IDCANCEL},
        {MB_OKCANCEL, CloseBox, IDCANCEL},
        {MB_YESNOCANCEL, Esc, IDCANCEL},
        {MB_YESNOCANCEL, CloseBox, IDCANCEL},
        {MB_RETRYCANCEL, Esc, IDCANCEL},
        {MB_RETRYCANCEL, CloseBox, IDCANCEL},
        {MB_YESNO, Esc, 0},
        {MB_YESNO, CloseBox, 0},
        {MB_YESNO | MB_DEFBUTTON2, Esc, 0},
        {MB_YESNO | MB_DEFBUTTON2, CloseBox, 0},
        {MB_ABORTRETRYIGNORE, Esc, 0},
        {MB_ABORTRETRYIGNORE, CloseBox, 0},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(KindName(c.flags)) + (c.action == Esc ? ", Esc" : ", the close box");
        bool shown = false, stayed = false, closeBox = false;
        QTimer::singleShot(0, [&] {
            QPointer<QMessageBox> box = ShownBox();
            if (!box) return;
            shown = true;
            QWindow* window = box->windowHandle();
            closeBox = window->flags().testFlag(Qt::WindowCloseButtonHint);
            window->requestActivate();
            QCoreApplication::processEvents();
            if (c.action == Esc) QTest::keyClick(window, Qt::Key_Escape);
            else window->close();
            stayed = box && box->isVisible();
            if (!stayed) return;
            QTest::keyClick(window, Qt::Key_Return);
            // Never left hanging when Enter did not answer it.
            if (box && box->isVisible()) box->done(0);
        });
        const int answer = host.MessageBox("よろしいですか？", "確認", c.flags | MB_ICONQUESTION);
        ASSERT_TRUE(shown) << what;
        EXPECT_EQ(closeBox, c.answer != 0) << what;
        EXPECT_EQ(stayed, c.answer == 0) << what;
        EXPECT_EQ(answer, c.answer != 0 ? c.answer : DefaultAnswer(c.flags)) << what;
    }
}

// True when a window's _MOTIF_WM_HINTS (as XWindowProperty gives them)
// let the window manager close it: no functions given, or all, or close.
bool MotifHintsOfferClose(const std::string& hints) {
    unsigned long flags = 0, functions = 0;
    if (std::sscanf(hints.c_str(), "%lx, %lx", &flags, &functions) != 2) return true;
    const unsigned long functionsGiven = 0x1, all = 0x1, close = 0x20;
    return !(flags & functionsGiven) || (functions & (all | close));
}

// Under a window manager (Xvfb and openbox), through the X server: a
// はい/いいえ box asks the window manager for no close box, and takes
// neither Esc nor the window manager's close (Alt+F4; openbox offers it
// whatever a window asks) as an answer: it stays, and Enter then gives
// its default button. A box with キャンセル takes both as キャンセル, a
// box with OK alone takes the close as OK.
TEST(DialogHost, UnderAWindowManagerAYesNoBoxStaysForEscAndTheWindowManagersClose) {
    RUN_UNDER_X_DISPLAY();
    TestApplication qt;
    QtDialogHost host;
    struct Case {
        UINT flags;
        const char* key;
        int answer;  // 0: the box stays
    };
    const Case cases[] = {
        {MB_YESNO, "Escape", 0},
        {MB_YESNO, "alt+F4", 0},
        {MB_YESNO | MB_DEFBUTTON2, "Escape", 0},
        {MB_YESNO | MB_DEFBUTTON2, "alt+F4", 0},
        {MB_YESNOCANCEL, "Escape", IDCANCEL},
        {MB_YESNOCANCEL, "alt+F4", IDCANCEL},
        {MB_OK, "alt+F4", IDOK},
    };
    // The Esc keys and the close requests that reached a box.
    struct Arrivals : QObject {
        int escapes = 0;
        int closes = 0;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (!watched->isWidgetType() || !qobject_cast<QMessageBox*>(static_cast<QWidget*>(watched)->window()))
                return false;
            if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
                ++escapes;
            if (event->type() == QEvent::Close) ++closes;
            return false;
        }
    } arrivals;
    qt.app.installEventFilter(&arrivals);
    for (const Case& c : cases) {
        const std::string what = std::string(KindName(c.flags)) + ", " + c.key;
        const bool esc = std::string(c.key) == "Escape";
        std::string hints, seen;
        bool stayed = false;
        arrivals.escapes = arrivals.closes = 0;
        QTimer::singleShot(0, [&] {
            QPointer<QMessageBox> box;
            // The window manager has taken the box and made it active.
            const bool up = RunEventsUntil([&] {
                box = ShownBox();
                return box && box->windowHandle()->isActive() && XActiveWindow() == box->winId();
            });
            if (!up) {
                seen = "the box never came up active";
                if (box) box->done(0);
                return;
            }
            hints = XWindowProperty(box->winId(), "_MOTIF_WM_HINTS");
            XKeys({c.key});
            if (c.answer == 0) {
                // The key or the close request has come and gone: the box stays.
                if (!RunEventsUntil([&] { return (esc ? arrivals.escapes : arrivals.closes) > 0; }))
                    seen = esc ? "Esc never came" : "the close never came";
                stayed = box && box->isVisible();
                if (stayed) XKeys({"Return"});
            }
            if (!RunEventsUntil([&] { return !box || !box->isVisible(); })) {
                seen = "the box did not close";
                box->done(0);
            }
        });
        const int answer = host.MessageBox("よろしいですか？", "確認", c.flags | MB_ICONQUESTION);
        EXPECT_EQ(seen, "") << what;
        EXPECT_EQ(MotifHintsOfferClose(hints), EscapeAnswer(c.flags) != 0) << what << ": " << hints;
        if (c.answer == 0) {
            EXPECT_TRUE(stayed) << what;
        }
        EXPECT_EQ(answer, c.answer != 0 ? c.answer : DefaultAnswer(c.flags)) << what;
    }
    qt.app.removeEventFilter(&arrivals);
}

TEST(DialogHost, QtHostShowsConvertedTextAndMapsTheButtons) {
    TestApplication qt;
    QtDialogHost host;
    QString seenText, seenTitle;
    // Answer the box with "No" once it is up.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                seenText = box->text();
                seenTitle = box->windowTitle();
                box->button(QMessageBox::No)->click();
            }
        }
    });
    int r = host.MessageBox("保存しますか？", "警告", MB_YESNO | MB_ICONEXCLAMATION);
    EXPECT_EQ(r, IDNO);
    EXPECT_EQ(seenText, QString::fromStdU16String(u"保存しますか？"));
    EXPECT_EQ(seenTitle, QString::fromStdU16String(u"警告"));
    EXPECT_EQ(FromQString(seenText), "保存しますか？");
}

TEST(Cp932, ConvertsBothWaysAndSubstitutes) {
    EXPECT_EQ(cp932::toUtf8(Bytes("95 5C 83 5C 5C 7E")), std::string("\xE8\xA1\xA8\xE3\x82\xBD\\~"));
    EXPECT_EQ(cp932::fromUtf8("\xE8\xA1\xA8\xE3\x82\xBD"), Bytes("95 5C 83 5C"));
    // Half-width kana are single bytes.
    EXPECT_EQ(cp932::fromUtf8("\xEF\xBD\xB1"), Bytes("B1"));
    // A character with no Shift_JIS form, and broken input.
    EXPECT_EQ(cp932::fromUtf8("a\xF0\x9F\x98\x80" "b"), "a?b");
    EXPECT_EQ(cp932::fromUtf8("a\xFF" "b"), "a?b");
    EXPECT_EQ(cp932::toUtf8(Bytes("61 82")), "a\xEF\xBF\xBD");
    EXPECT_FALSE(cp932::isValid(Bytes("82")));
    EXPECT_TRUE(cp932::isValid("表示"));
}

TEST(Cp932, TellsWellFormedUtf8AndConvertsItOnlyWhenNothingIsLost) {
    struct Case {
        std::string text;
        bool utf8;
    };
    const Case cases[] = {
        {"", true},
        {"abc,\r\n", true},
        {"\xE5\xB1\xB1\xE7\x94\xB0,\xEF\xBD\xB1", true},    // 山田,ｱ
        {"\xF0\x9F\x98\x80", true},                          // U+1F600
        {"\xC0\xAF", false},                                   // overlong "/"
        {"\xE0\x80\xAF", false},                              // overlong
        {"\xED\xA0\x80", false},                              // a surrogate
        {"\xF4\x90\x80\x80", false},                         // above U+10FFFF
        {"\xE5\xB1", false},                                   // cut short
        {"\x8E\x52\x93\x63", false},                         // 山田 in Shift_JIS
        {"\xC3\xBD\xC4,", false},                             // ﾃｽﾄ, in Shift_JIS
    };
    for (const Case& c : cases) EXPECT_EQ(cp932::isUtf8(c.text), c.utf8) << Hex(c.text);

    std::string sjis;
    EXPECT_TRUE(cp932::fromUtf8Exact("\xE5\xB1\xB1\xE7\x94\xB0 \xE3\x80\x9C\xE2\x91\xA0", sjis));  // 山田 〜①
    EXPECT_EQ(sjis, Bytes("8E 52 93 63 20 81 60 87 40"));
    EXPECT_FALSE(cp932::fromUtf8Exact("a\xF0\x9F\x98\x80" "b", sjis));
    EXPECT_EQ(sjis, "a?b");
    EXPECT_TRUE(cp932::fromUtf8Exact("plain", sjis));
    EXPECT_EQ(sjis, "plain");
}
