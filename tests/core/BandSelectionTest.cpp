#include "BandSelection.h"

#include <gtest/gtest.h>

TEST(BandSelection, Placeholder) {
    quarvel::BatchJob job;
    std::string pattern = "1 0 1";
    job.productBandCount = 3;
    quarvel::ParseBandPattern(job, pattern);
    EXPECT_EQ(job.selectedCount, 2);
}
