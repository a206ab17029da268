#include <gtest/gtest.h>

#include "tests/fake/fake_platform.h"

TEST(FakePlatform, ClockAdvancesWhenSlept) {
  tavu::fake::FakePlatform fake;
  auto start = fake.monotonicNanoseconds();
  fake.sleepMicroseconds(15000);
  EXPECT_EQ(fake.monotonicNanoseconds() - start, 15'000'000u);
}
