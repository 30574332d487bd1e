// The optimisation window on real widgets (offscreen).
#include <gtest/gtest.h>

#include <QApplication>

#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "StdCtrls.h"
#include "StorageTestSupport.h"
#include "Thread.h"
#include "UnitTextDB.h"
#include "UnitTextDBAdjustF.h"

using namespace storage_test;

namespace {

// Creates one process-wide QApplication on the first call so the forms have widgets to build on;
// later calls return at once because QCoreApplication::instance() is already set. It picks the
// offscreen platform only when QT_QPA_PLATFORM is unset, so a platform chosen from outside is
// kept.
void EnsureApplication() {
    if (QCoreApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // argc and argv are static because QApplication keeps referring to them for its whole life,
    // and this application is never deleted.
    static int argc = 1;
    static char arg0[] = "test_common";
    static char* argv[] = {arg0, nullptr};
    new QApplication(argc, argv);
}

class AdjustFormTest : public ErrorLogFixture {
protected:
    // The base setup runs first, then the application is made sure to exist before any form in the
    // test is built.
    void SetUp() override {
        ErrorLogFixture::SetUp();
        EnsureApplication();
    }
    // A store with a dead entry: "1" stored twice, "2" once.
    std::string Store(const std::string& name) {
        std::string base = dir_.file(name);
        TTextDB db{AnsiString(base)};
        db.SetText("1", "one");
        db.SetText("2", "two");
        // Re-storing "1" leaves its first entry as dead space, so optimisation has something to
        // drop. Every test expects "two" before "uno" afterwards, because the re-stored "1" now
        // sits after "2" in the index.
        db.SetText("1", "uno");
        return base;
    }
    // Runs the calls the worker thread queued for the main thread, passing 20 to each
    // CheckSynchronize round, until the form says the optimiser has ended. Without this, the
    // worker's progress and boxes would never reach the form in this thread.
    static void RunOptimiser(TAdjustTextDBForm* form) {
        while (form->IsOptimizing()) CheckSynchronize(20);
    }
    static std::string Data(const std::string& base) { return ReadFile(base + ".tdb"); }
};

}  // namespace

TEST_F(AdjustFormTest, TheWindowAsBuilt) {
    TStringList paths;
    TAdjustTextDBForm form(nullptr, &paths);
    EXPECT_EQ(form.Caption.std(), "データベースの最適化");
    EXPECT_EQ(form.Label->Caption.std(), "Label");
    EXPECT_EQ(form.ButtonCancel->Caption.std(), "キャンセル");
    EXPECT_EQ(form.ProgressBar->Parent, form.Panel1);
    EXPECT_EQ(form.TimerClose->Interval, 100u);
    EXPECT_FALSE(form.TimerClose->Enabled);
    EXPECT_EQ(form.FindComponent("ButtonCancel"), form.ButtonCancel);
    EXPECT_FALSE(form.IsOptimizing());
}

// The modal answer runs while ShowModal is open. It waits out the worker, checks the progress bar
// ended at 200 of 200, then fires the close timer, which ends the modal loop with mrCancel.
TEST_F(AdjustFormTest, OptimisesEveryStoreAndClosesByItsTimer) {
    TStringList paths;
    paths.Add(AnsiString(Store("A")));
    paths.Add(AnsiString(Store("B")));
    TAdjustTextDBForm form(nullptr, &paths);
    int boxesAtEnd = -1;
    Dialogs().AnswerModal([&](TForm*) {
        EXPECT_TRUE(form.IsOptimizing());
        RunOptimiser(&form);
        EXPECT_EQ(form.Label->Caption.std(), "最適化処理を実行しています。");
        EXPECT_EQ(form.ProgressBar->Max, 200);
        EXPECT_EQ(form.ProgressBar->Position, 200);
        EXPECT_TRUE(form.TimerClose->Enabled);
        // Counted before the timer fires, so the single completion box is shown to come from the
        // worker's end and not from closing.
        boxesAtEnd = static_cast<int>(Dialogs().Count());
        form.TimerClose->Fire();
        return 0;
    });
    EXPECT_EQ(form.ShowModal(), mrCancel);
    ASSERT_EQ(boxesAtEnd, 1);
    EXPECT_EQ(Dialogs().Shown()[0].text.std(), "最適化処理が完了しました。");
    EXPECT_EQ(Dialogs().Shown()[0].caption.std(), "");
    EXPECT_EQ(Dialogs().Shown()[0].flags, MB_ICONINFORMATION);
    for (const char* name : {"A", "B"})
        EXPECT_EQ(Data(dir_.file(name)), std::string("<TDBID:2>two") + '\0' + "<TDBID:1>uno" + '\0') << name;
}

// Escape (key 27) is consumed by FormKeyDown, which sets the key to 0, and asks for cancellation.
// "A", the store in hand, is still finished, while "B" keeps its bytes, dead entry included.
TEST_F(AdjustFormTest, CancelStopsAfterTheStoreInHand) {
    TStringList paths;
    paths.Add(AnsiString(Store("A")));
    paths.Add(AnsiString(Store("B")));
    const std::string before = Data(dir_.file("B"));
    TAdjustTextDBForm form(nullptr, &paths);
    Dialogs().AnswerModal([&](TForm*) {
        WORD key = 27;
        form.FormKeyDown(&form, key, TShiftState());
        EXPECT_EQ(key, 0);
        RunOptimiser(&form);
        return 0;
    });
    EXPECT_EQ(form.ShowModal(), mrCancel);
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_EQ(Dialogs().Last().text.std(), "最適化処理を中断しました。");
    EXPECT_EQ(Data(dir_.file("A")), std::string("<TDBID:2>two") + '\0' + "<TDBID:1>uno" + '\0');
    EXPECT_EQ(Data(dir_.file("B")), before);
}

// Answering the modal call with mrCancel closes the window before the worker ran. Destroying the
// form at the closing brace waits for the worker, so "A" is still optimised and the interruption
// box appears once.
TEST_F(AdjustFormTest, ClosingBeforeTheWorkRanStillEndsTheOptimiser) {
    TStringList paths;
    paths.Add(AnsiString(Store("A")));
    {
        TAdjustTextDBForm form(nullptr, &paths);
        Dialogs().AnswerModal(mrCancel);  // closed at once; the optimiser has not run yet
        EXPECT_EQ(form.ShowModal(), mrCancel);
    }  // the window waits for its optimiser before its controls go
    EXPECT_EQ(Data(dir_.file("A")), std::string("<TDBID:2>two") + '\0' + "<TDBID:1>uno" + '\0');
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_EQ(Dialogs().Last().text.std(), "最適化処理を中断しました。");
}
