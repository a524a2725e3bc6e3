/*
 * Checks how next_token cuts a configuration text into tokens, reading through a ConfigText made
 * from a byte vector. next_token returns "*" both at a '*', which it leaves unread, and at the end
 * of the text. The helpers build on this: tokens_until_star stops at the first "*", and rest_of
 * then reads what is left, which tells the two apart.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/config_reader.h"

using namespace std::string_literals;

namespace {
struct TokenCase {
    const char* label;
    std::string text;
    std::vector<std::string> tokens;   // read before the first "*"
    std::string rest;                  // what is still unread after that "*"
};

// Uses the text up. An empty result means that the "*" before it came from the end of the text.
std::string rest_of(ConfigText& text)
{
    std::string rest;
    for (int c = read_config_char(text); c != -1; c = read_config_char(text))
        rest.push_back(static_cast<char>(c));
    return rest;
}

// Reads tokens up to the first "*" (which never consumes a '*').
std::vector<std::string> tokens_until_star(ConfigText& text)
{
    std::vector<std::string> tokens;
    // An empty token does not stop the loop; a token that begins with 0x00 comes out as one.
    for (std::string t = next_token(text); t != "*"; t = next_token(text))
        tokens.push_back(t);
    return tokens;
}

TEST(Tokenizer, SplitsTokensAtSeparatorsCommentsStarAndEnd)
{
    const std::string long_token(300, 'x');
    // In the last case "\0x" and "\0\0" each give an empty token, and d is lost because it touches
    // the '*'.
    const std::vector<TokenCase> cases = {
        {"every separator", " 1,2:3=4\t5\r\n6\n7 *", {"1", "2", "3", "4", "5", "6", "7"}, "*"},
        {"comment skipped with its line, a '*' in it included", "a ; b * c\n d\n*x", {"a", "d"}, "*x"},
        {"';' right after a value ends it", "12;note\n13 *", {"12", "13"}, "*"},
        {"comment at the end without a line feed", "5 ; last", {"5"}, ""},
        {"value directly before the end is not read", "1 2", {"1"}, ""},
        {"value directly before '*' is not read, '*' stays", "1 2*drum", {"1"}, "*drum"},
        {"a value ended by CR LF is read", "1\r\n", {"1"}, ""},
        {"empty text", "", {}, ""},
        {"'*' right away", "  *", {}, "*"},
        {"bytes above 0x7F belong to tokens", "\xE9t\xE9 *", {"\xE9t\xE9"}, "*"},
        {"long token keeps 255 characters, the rest is dropped", long_token + " y\n",
         {std::string(255, 'x'), "y"}, ""},
        {"a token ends at its first 0x00 byte; the rest of it is read and dropped",
         "a\0b c \0x \0\0 d*e"s, {"a", "c", "", ""}, "*e"},
    };
    for (const TokenCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::uint8_t> bytes(c.text.begin(), c.text.end());
        ConfigText text{config_bytes_source(bytes)};
        EXPECT_EQ(tokens_until_star(text), c.tokens);
        EXPECT_EQ(rest_of(text), c.rest);
    }
}

TEST(Tokenizer, EndOfFileIsMetAgainByEveryLaterRead)
{
    std::vector<std::uint8_t> bytes = {'7'};
    ConfigText text{config_bytes_source(bytes)};
    EXPECT_EQ(next_token(text), "*");
    EXPECT_EQ(next_token(text), "*");
    EXPECT_EQ(read_config_char(text), -1);
}

TEST(Tokenizer, SkipSeparatorsStopsAtTheFirstCharacterOfAToken)
{
    // The comment has to be skipped through its line feed, or the 'c' would be returned instead of
    // 'a'.
    const std::string source = " ,;c\n\t=:\r\nab";
    std::vector<std::uint8_t> bytes(source.begin(), source.end());
    ConfigText text{config_bytes_source(bytes)};
    skip_separators(text);
    EXPECT_EQ(read_config_char(text), 'a');
}

// The file is read through a window much smaller than the text: tokens,
// comments (one longer than two windows) and the step back after a token
// fall on every window edge.
TEST(Tokenizer, ReadsAcrossTheReadWindowLikeOneText)
{
    std::string source;
    std::vector<std::string> expected;
    for (int i = 0; source.size() < 30000; ++i) {
        // Lengths vary with i % 7 and endings with i % 3, so window edges fall at differing places
        // within them.
        std::string token = "t" + std::to_string(i) + std::string(static_cast<std::size_t>(i % 7), 'x');
        source += token + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? " ;c\n" : ",");
        if (i == 500)
            source += ";" + std::string(10000, 'c') + "*x\n";
        expected.push_back(token);
    }
    std::vector<std::uint8_t> bytes(source.begin(), source.end());
    // Follows a separator directly, so the last token is complete and the rest is "*", not empty.
    bytes.push_back('*');
    ConfigText text{config_bytes_source(bytes)};
    EXPECT_EQ(tokens_until_star(text), expected);
    EXPECT_EQ(rest_of(text), "*");
}
}
