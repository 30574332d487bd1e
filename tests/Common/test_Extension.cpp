/*
 * Checks that GetExtension returns the text after the last dot of the name part, or "" when there
 * is none.
 */
#include <gtest/gtest.h>

#include "Extension.h"
#include "TestSupport.h"

TEST(Extension, TextAfterTheLastDotOfTheNamePart) {
    TExtension ext;
    struct Case {
        const char* name;
        const char* ext;
    } cases[] = {
        {"x.tar.gz", "gz"},
        {"/a.b/file", ""},
        {"/a.b/file.TXT", "TXT"},
        {"noext", ""},
        {"trailing.", ""},
        {"/資料/表.kxs", "kxs"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ext.GetExtension(c.name), c.ext) << c.name;
}
