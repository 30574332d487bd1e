#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "FileProperty.h"
#include "TestSupport.h"

TEST(FileProperty, SizeTextOfBytesKilobytesAndMegabytes) {
    TempDir dir;
    TFileProperty fp;
    struct Case {
        long size;
        const char* text;
    } cases[] = {
        {0, "0バイト"},
        {999, "999バイト"},
        {1023, "1,023バイト"},
        {1024, "1.00KB(1,024 バイト)"},
        {1536, "1.50KB(1,536 バイト)"},
        {2047, "1.99KB(2,047 バイト)"},  // truncated, not rounded up
        {1048575, "1023.99KB(1,048,575 バイト)"},
        {1048576, "1.00MB(1,048,576 バイト)"},
        {3000000, "2.86MB(3,000,000 バイト)"},
    };
    for (const Case& c : cases) {
        std::string name = dir.file("f" + std::to_string(c.size));
        {
            std::ofstream out(name, std::ios::binary);
        }
        std::filesystem::resize_file(name, static_cast<uintmax_t>(c.size));
        EXPECT_EQ(fp.GetFileSizeText(name.c_str()), c.text) << c.size;
    }
    EXPECT_EQ(fp.GetFileSizeText(dir.file("none").c_str()), "0バイト");
}
