// Bit-for-bit comparison of generator numbers in tests: equal values with the
// same sign of zero, or both NaN. Floats widen to double exactly, so one
// predicate serves both. Failures print both values in hexadecimal.
#ifndef EXACT_MATCH_H
#define EXACT_MATCH_H

#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>

inline testing::AssertionResult ExactMatch(const char *expected_expr, const char *actual_expr,
                                           double expected, double actual)
{
    bool both_nan = isnan(expected) && isnan(actual);
    if (both_nan || (expected == actual && signbit(expected) == signbit(actual)))
        return testing::AssertionSuccess();
    char text[128];
    snprintf(text, sizeof text, "%a, expected %a", actual, expected);
    return testing::AssertionFailure() << actual_expr << " is " << text << " (" << expected_expr << ")";
}

#define EXPECT_EXACT(expected, actual) EXPECT_PRED_FORMAT2(ExactMatch, expected, actual)

#endif
