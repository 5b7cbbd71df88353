/*
 * Archives an empty FactorDic and expects it to unarchive without error.
 */
#include "document/DocumentArchive.h"
#include <gtest/gtest.h>
TEST(Smoke, Builds) { EXPECT_TRUE(unarchiveFactorDic(archiveFactorDic(FactorDic{})).ok()); }
