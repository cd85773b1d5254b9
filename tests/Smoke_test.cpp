/*
 * Passes once the payload code links and accepts "a=b" as reportable.
 */
#include "Payload.h"
#include "TestSupport.h"
TEST(Smoke, Builds) { EXPECT_TRUE(IsReportableLine("a=b")); }
