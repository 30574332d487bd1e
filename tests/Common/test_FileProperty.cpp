/*
 * Checks GetFileSizeText on files stretched to each size. Below 1024 bytes it gives plain bytes
 * with thousands commas; above that it gives KB or MB truncated to two decimals, followed by the
 * exact byte count.
 */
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
        // Truncated to two decimals: a whole kilobyte is 1.00, never 0.99.
        {1024, "1.00KB(1,024 バイト)"},
        {1536, "1.50KB(1,536 バイト)"},
        {2047, "1.99KB(2,047 バイト)"},  // truncated, not rounded up
        {2560, "2.50KB(2,560 バイト)"},
        {4096, "4.00KB(4,096 バイト)"},
        {1048575, "1023.99KB(1,048,575 バイト)"},
        {1048576, "1.00MB(1,048,576 バイト)"},
        {3000000, "2.86MB(3,000,000 バイト)"},
        {3145728, "3.00MB(3,145,728 バイト)"},
    };
    for (const Case& c : cases) {
        std::string name = dir.file("f" + std::to_string(c.size));
        {
            std::ofstream out(name, std::ios::binary);
        }
        // resize_file sets the size without writing data. For example, 3000000 / 1048576 is
        // 2.861..., which truncates to 2.86.
        std::filesystem::resize_file(name, static_cast<uintmax_t>(c.size));
        EXPECT_EQ(fp.GetFileSizeText(name.c_str()), c.text) << c.size;
    }
    // A missing file reads as size zero.
    EXPECT_EQ(fp.GetFileSizeText(dir.file("none").c_str()), "0バイト");
}
