// Comma- and tab-separated lines with quotes, as spreadsheets and R write them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text/delimited.h"

TEST(Delimited, SplitsFieldsAndQuotes)
{
    struct Case {
        const char* line;
        char sep;
        std::vector<std::string> fields;
    };
    // Blanks around a field go and blanks inside it stay; a separator within quotes is text, and a
    // doubled quote stands for one. Each separator outside quotes starts a field, so "a,,c," gives
    // four and an empty line gives one empty field.
    const Case cases[] = {
        {"Gene,mut.rate,dn.LoF", ',', {"Gene", "mut.rate", "dn.LoF"}},
        {"\"A1BG\",\"2.355e-05\",\"0\"\n", ',', {"A1BG", "2.355e-05", "0"}},
        {"a\tb\t\"c,d\"\r\n", '\t', {"a", "b", "c,d"}},
        {"\"say \"\"hi\"\"\",x", ',', {"say \"hi\"", "x"}},
        {"a,,c,", ',', {"a", "", "c", ""}},
        {"  a , \"b\"  ,c", ',', {"a", "b", "c"}},
        {"a b,c", ',', {"a b", "c"}},
        {"", ',', {""}},
    };
    // Six leftover entries, more than any case yields, show that split_delimited replaces the
    // vector's contents instead of appending.
    std::vector<std::string> fields = {"left", "over", "from", "before", "and", "more"};
    for (const Case& c : cases) {
        std::string why;
        ASSERT_TRUE(split_delimited(c.line, c.sep, fields, why)) << c.line << ": " << why;
        EXPECT_EQ(fields, c.fields) << c.line;
    }
}

TEST(Delimited, RefusesBrokenQuotes)
{
    // In turn: a quote left open, text right after a closing quote, a doubled quote with no
    // closing one after it, and two quoted parts without a separator between them.
    const char* bad[] = {"a,\"open", "\"closed\"x,b", "\"\"\"", "a,\"b\" \"c\""};
    std::vector<std::string> fields;
    for (const char* line : bad) {
        std::string why;
        EXPECT_FALSE(split_delimited(line, ',', fields, why)) << line;
        EXPECT_NE(why.find("character"), std::string::npos) << line << ": " << why;
    }
}

TEST(Delimited, SeparatorFromHeader)
{
    EXPECT_EQ(delimiter_of("Gene,mut.rate"), ',');
    EXPECT_EQ(delimiter_of("Gene\tmut.rate"), '\t');
    // The comma stands within quotes, and the answer is still the tab.
    EXPECT_EQ(delimiter_of("\"Gene\"\t\"a,b\""), '\t');
}
