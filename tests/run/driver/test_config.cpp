/*
 * Checks how command-line text becomes numeric settings and how those settings are spelled in an
 * output file name.
 */
#include <gtest/gtest.h>

#include <vector>

#include "run/driver/config.h"

TEST(ConvertIntArg, ReadsLeadingIntegerLikeAtoi)
{
    struct Case {
        const char* text;
        int32_t value;
    };
    const Case cases[] = {
        {"10", 10},   {"  42", 42}, {"+7", 7},      {"-3", -3},      {"12abc", 12},
        {"abc", 0},   {"", 0},      {"1e3", 1},     {"\t\n 5 ", 5},  {"-", 0},
        {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1}, {"0x10", 0},
    };
    for (const Case& c : cases) {
        // The start value lies outside every expected result, so a text without digits passes only
        // if 0 was really written.
        int32_t v = -99;
        EXPECT_TRUE(convert_int_arg(c.text, v)) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    // One past either end of the 32-bit range and a number beyond 64 bits must all be refused, not
    // clamped.
    for (const char* over : {"2147483648", "-2147483649", "99999999999999999999"}) {
        int32_t v = 0;
        EXPECT_FALSE(convert_int_arg(over, v)) << over;
    }
}

TEST(ConvertDecimalArg, ParsesInDoubleThenNarrows)
{
    EXPECT_EQ(convert_decimal_arg("0.01"), static_cast<float>(0.01));
    EXPECT_EQ(convert_decimal_arg("1e-2"), static_cast<float>(0.01));
    EXPECT_EQ(convert_decimal_arg("  0.5xyz"), 0.5f);
    EXPECT_EQ(convert_decimal_arg("abc"), 0.0f);
    EXPECT_EQ(convert_decimal_arg(""), 0.0f);
    // Only the leading 0 is read; as a hexadecimal float the text would give 8.
    EXPECT_EQ(convert_decimal_arg("0x1p3"), 0.0f);
    EXPECT_EQ(convert_decimal_arg("-2.5"), -2.5f);
}

TEST(MakeOutputName, ConcatenatesPrefixAndSettings)
{
    EXPECT_EQ(make_output_name("res_", 0.01f, 0.05f, 0), "res_0.010000_0.050000_0.txt");
    EXPECT_EQ(make_output_name("out/r", 0.01f, 0.05f, 0), "out/r0.010000_0.050000_0.txt");
    // The name shows 0.01 as 0.010000, whichever spelling was converted.
    EXPECT_EQ(make_output_name("", convert_decimal_arg("1e-2"), 1.0f, 1), "0.010000_1.000000_1.txt");
    // 5e-7 narrows to just below half a millionth.
    EXPECT_EQ(make_output_name("m", convert_decimal_arg("5e-7"), 0.0f, 0), "m0.000000_0.000000_0.txt");
}
