#include <gtest/gtest.h>
TEST(Process, Builds) { SUCCEED(); }
