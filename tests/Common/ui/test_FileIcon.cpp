// The file icon loader: one image per extension and size, shared by the
// rows, handed to the list on the main thread once it runs what threads
// handed over.
#include <gtest/gtest.h>

#include <QImage>
#include <map>
#include <string>
#include <vector>

#include "AddFileIcon.h"
#include "Forms.h"
#include "FormsUI.h"
#include "TestSupport.h"
#include "Thread.h"

namespace {

// A list view with one row per extension (the caption is the extension)
// and the owner's image and extension lists.
class FileIconTest : public ::testing::Test {
protected:
    FileIconTest() {
        list = new TListView(&form);
        list->Parent = &form;
        list->ViewStyle = vsReport;
        small.Width = 16;
        small.Height = 16;
        large.Width = 32;
        large.Height = 32;
    }

    void rows(std::initializer_list<const char*> exts) {
        list->Items->Clear();
        for (const char* e : exts) list->Items->Add()->Caption = e;
    }

    // Starts a loader and runs the main thread's side until it is done.
    void load() {
        bool done = false;
        new TAddFileIcon(
            false, list, &small, &large, &smallExts, &largeExts,
            [](TListItem* item, AnsiString& ext) { ext = item->Caption; }, [&done] { done = true; });
        for (int i = 0; i < 200 && !done; ++i) CheckSynchronize(50);
        ASSERT_TRUE(done);
    }

    std::vector<int> imageIndexes() {
        std::vector<int> v;
        for (int i = 0; i < list->Items->Count; ++i) v.push_back(list->Items->Item[i]->ImageIndex);
        return v;
    }

    TForm form{nullptr};
    TListView* list;
    TImageList small{nullptr};
    TImageList large{nullptr};
    TStringList smallExts;
    TStringList largeExts;
};

}  // namespace

TEST_F(FileIconTest, RowsOfOneTypeShareOneImageAndCaseDoesNotMatterButTheDotDoes) {
    rows({"txt", "TXT", "pdf", ".txt", "txt", ""});
    load();
    EXPECT_EQ(LinesOf(&smallExts), (std::vector<std::string>{"txt", "pdf", ".txt", ""}));
    EXPECT_EQ(small.Count, smallExts.Count);
    EXPECT_EQ(imageIndexes(), (std::vector<int>{0, 0, 1, 2, 0, 3}));
    EXPECT_EQ(large.Count, 0);
    EXPECT_EQ(largeExts.Count, 0);
    EXPECT_EQ(list->SmallImages, &small);
    EXPECT_EQ(list->LargeImages, nullptr);

    // A second run asks for nothing known; a new type is appended.
    rows({"pdf", "jpg", "Txt"});
    load();
    EXPECT_EQ(LinesOf(&smallExts), (std::vector<std::string>{"txt", "pdf", ".txt", "", "jpg"}));
    EXPECT_EQ(small.Count, 5);
    EXPECT_EQ(imageIndexes(), (std::vector<int>{1, 4, 0}));
}

TEST_F(FileIconTest, TheLargeIconViewFillsItsOwnCache) {
    rows({"txt", "pdf"});
    load();
    list->ViewStyle = vsIcon;
    rows({"pdf", "zip", "pdf"});
    load();
    EXPECT_EQ(LinesOf(&smallExts), (std::vector<std::string>{"txt", "pdf"}));
    EXPECT_EQ(LinesOf(&largeExts), (std::vector<std::string>{"pdf", "zip"}));
    EXPECT_EQ(small.Count, 2);
    EXPECT_EQ(large.Count, 2);
    EXPECT_EQ(imageIndexes(), (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(list->LargeImages, &large);
    EXPECT_EQ(list->SmallImages, nullptr);
    // Each image is one picture of its list's size.
    EXPECT_EQ(large.Pixmap(1).size(), QSize(32, 32));
    EXPECT_EQ(small.Pixmap(1).size(), QSize(16, 16));
}

TEST_F(FileIconTest, AnEmptyListOnlyGetsItsImagesBack) {
    list->SmallImages = &small;
    list->LargeImages = &large;
    rows({});
    load();
    EXPECT_EQ(small.Count, 0);
    EXPECT_EQ(smallExts.Count, 0);
    EXPECT_EQ(list->SmallImages, &small);
    EXPECT_EQ(list->LargeImages, nullptr);
}

TEST_F(FileIconTest, UntilTheMainThreadRunsTheWorkTheListShowsNoImagesAndACancelledLoaderTouchesNothing) {
    list->SmallImages = &small;
    rows({"txt"});
    bool done = false;
    auto* loader = new TAddFileIcon(
        false, list, &small, &large, &smallExts, &largeExts,
        [](TListItem* item, AnsiString& ext) { ext = item->Caption; }, [&done] { done = true; });
    EXPECT_EQ(list->SmallImages, nullptr);
    EXPECT_EQ(list->Items->Item[0]->ImageIndex, -1);
    loader->Cancel();
    // The loader ends (and frees itself) without a word.
    for (int i = 0; i < 20; ++i) CheckSynchronize(20);
    EXPECT_FALSE(done);
    EXPECT_EQ(small.Count, 0);
    EXPECT_EQ(smallExts.Count, 0);
    EXPECT_EQ(list->Items->Item[0]->ImageIndex, -1);
}

TEST(FileTypeIcon, IsOnePictureOfTheAskedSizeForAnyExtension) {
    for (const char* ext : {"txt", ".txt", "", "zzqx", "\x83\x65\x83\x58\x83\x67"}) {
        for (int size : {16, 32}) {
            const QPixmap p = TAddFileIcon::GetFileTypeIcon(ext, size == 16, size, size);
            EXPECT_EQ(p.size(), QSize(size, size)) << ext;
        }
    }
}
