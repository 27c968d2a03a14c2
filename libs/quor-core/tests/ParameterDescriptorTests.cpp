/*
 * Pins the defaults of a bare ParameterDescriptor: range 0 to 1, default 0, a linear curve, and
 * both flags on.
 */
#include "quor/core/ParameterDescriptor.h"

#include <gtest/gtest.h>

TEST (ParameterDescriptor, DefaultsAreUnitRangeLinearAndBothFlagsSet)
{
    const quor::core::ParameterDescriptor d;
    EXPECT_EQ (d.min, 0.0f);
    EXPECT_EQ (d.max, 1.0f);
    EXPECT_EQ (d.defaultValue, 0.0f);
    EXPECT_EQ (d.curve, "linear");
    EXPECT_TRUE (d.automatable);
    EXPECT_TRUE (d.lockable);
}
