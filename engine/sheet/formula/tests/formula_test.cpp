#include <gtest/gtest.h>
TEST(Formula, Builds) {}
