/*
 * A test that passes whenever the Common test sources compile and link.
 */
#include <gtest/gtest.h>
TEST(Common, Builds) { SUCCEED(); }
