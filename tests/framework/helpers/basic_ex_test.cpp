#include "framework/helpers/basic_ex.h"

#include <gtest/gtest.h>

#include <clocale>
#include <stdexcept>

#include "platform/core/event.h"

namespace {

namespace B = Torvik::BasicEx;

TEST(BasicEx, ParsesWholeNumbersOnlyAndFallsBackToTheDefault) {
    struct Case {
        const char* text;
        int expected;
    } cases[] = {{"12", 12},  {"-7", -7},  {"+5", 5},           {" 12 ", 12}, {"12a", -1},  {"a12", -1}, {"", -1},
                 {"1.5", -1}, {"--1", -1}, {"99999999999", -1}, {"+", -1},    {"0x10", -1}, {"\t3\n", 3}};
    for (const Case& c : cases) {
        EXPECT_EQ(B::ToInt(c.text, -1), c.expected) << '"' << c.text << '"';
    }
    EXPECT_EQ(B::ToInt(std::optional<std::string>(), 4), 4);
}

TEST(BasicEx, ParsesFloatsWithADotWhateverTheLocale) {
    // A comma-decimal locale, when the machine has one, must not change the reading.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    for (const char* name : {"de_DE.UTF-8", "de_DE", "C"}) {
        if (std::setlocale(LC_ALL, name) != nullptr) {
            break;
        }
    }
    EXPECT_FLOAT_EQ(B::ToFloat("1.5", 0), 1.5f);
    EXPECT_FLOAT_EQ(B::ToFloat(" -2.25e1 ", 0), -22.5f);
    EXPECT_FLOAT_EQ(B::ToFloat("1,5", 9), 9);
    EXPECT_FLOAT_EQ(B::ToFloat("1.5x", 9), 9);
    EXPECT_FLOAT_EQ(B::ToFloat("", 9), 9);
    std::setlocale(LC_ALL, previous.c_str());
}

TEST(BasicEx, RoundsFloatsHalfToEven) {
    struct Case {
        float value;
        int expected;
    } cases[] = {{0.5f, 0}, {1.5f, 2}, {2.5f, 2}, {-0.5f, 0}, {-1.5f, -2}, {2.4f, 2}, {2.6f, 3}, {1e20f, INT32_MAX}};
    for (const Case& c : cases) {
        EXPECT_EQ(B::ToInt(c.value), c.expected) << c.value;
    }
}

TEST(BasicEx, ReadsTextPredicates) {
    EXPECT_TRUE(B::ToBoolean("TRUE"));
    EXPECT_TRUE(B::ToBoolean("True"));
    EXPECT_FALSE(B::ToBoolean(" true"));
    EXPECT_FALSE(B::ToBoolean("1"));
    EXPECT_FALSE(B::HasContent("abc", 5));
    EXPECT_TRUE(B::HasContent("abcde", 5));
    EXPECT_FALSE(B::HasContent(std::optional<std::string>()));
    EXPECT_TRUE(B::IsNullOrEmpty(static_cast<const char*>(nullptr)));
    EXPECT_TRUE(B::IsNullOrEmpty(std::string()));
    EXPECT_FALSE(B::IsNullOrEmpty("x"));
    EXPECT_TRUE(B::Between(2, 2, 3));
    EXPECT_FALSE(B::Between(3.5f, 2, 3));
    EXPECT_EQ(B::CleanFromCode(std::string("say \"hi\"")), "say 'hi'");
    EXPECT_EQ(B::CleanFromCode(std::nullopt), std::nullopt);
}

TEST(BasicEx, HasContentCountsCharactersNotBytes) {
    struct Case {
        const char* text;
        int characters;
    } cases[] = {
        {"", 0},
        {"abc", 3},
        {"h\xC3\xA9llo", 5},                   // é: two bytes
        {"\xE2\x82\xAC", 1},                   // euro sign: three bytes
        {"\xF0\x9F\x98\x80", 1},               // emoji outside the basic plane: four bytes
        {"a\xE2\x82\xAC\xF0\x9F\x98\x80!", 4}, // mixed widths
        {"\xFF", 1},                           // never valid in UTF-8
        {"\x80\x80", 2},                       // lone continuation bytes
        {"\xE2\x82", 2},                       // a three-byte sequence cut short
        {"\xC0\xAF", 2},                       // an overlong form
        {"\xED\xA0\x80", 3},                   // an encoded surrogate
        {"\xE2\x82z", 3},                      // cut short by an ASCII byte
    };
    for (const Case& c : cases) {
        if (c.characters > 0) {
            EXPECT_TRUE(B::HasContent(c.text, c.characters)) << c.text;
        }
        EXPECT_FALSE(B::HasContent(c.text, c.characters + 1)) << c.text;
    }
    EXPECT_TRUE(B::HasContent(std::optional<std::string>("h\xC3\xA9llo"), 5));
    EXPECT_FALSE(B::HasContent(std::optional<std::string>("h\xC3\xA9llo"), 6));
    EXPECT_FALSE(B::HasContent("", 0)) << "an empty text has no content whatever the length";
}

TEST(BasicEx, ComputesUpperCaseMd5OfAsciiTextAndSalt) {
    struct Case {
        const char* text;
        const char* salt;
        const char* digest;
    } cases[] = {
        {"", "", "D41D8CD98F00B204E9800998ECF8427E"},
        {"abc", "", "900150983CD24FB0D6963F7D28E17F72"},
        {"a", "bc", "900150983CD24FB0D6963F7D28E17F72"},
        {"The quick brown fox jumps over the lazy dog", "", "9E107D9D372BB6826BD81D3542A419D6"},
        {"message digest", "", "F96B697D7CB7938D525A2F31AAF161D0"},
        // 80 bytes: more than one block.
        {"1234567890123456789012345678901234567890", "1234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(B::ComputeMD5(c.text, c.salt), c.digest) << c.text;
    }
    // Characters outside ASCII hash as '?'.
    EXPECT_EQ(B::ComputeMD5("caf\xC3\xA9", ""), B::ComputeMD5("caf?", ""));
    EXPECT_EQ(B::ComputeMD5("\xF0\x9F\x98\x80", ""), B::ComputeMD5("?", ""));
}

TEST(BasicEx, DropsAByteOrderMark) {
    EXPECT_EQ(B::GetWithoutBOM(std::string_view("\xEF\xBB\xBFhello")), "hello");
    EXPECT_EQ(B::GetWithoutBOM(std::string_view("hello")), "hello");
    EXPECT_EQ(B::GetWithoutBOM(std::optional<std::string>()), "");
    EXPECT_EQ(B::GetWithoutBOM(std::string_view("\xFF\xFEh\0\xE9\0", 6)), "h\xC3\xA9");
    EXPECT_EQ(B::GetWithoutBOM(std::string_view("\xFE\xFF\0h", 4)), "h");
}

TEST(BasicEx, SafeInvokeRunsEverySubscriberAndLogsTheOneThatThrows) {
    eng::Event<int> event;
    std::vector<int> calls;
    auto a = event.Subscribe([&](int v) { calls.push_back(v); });
    auto b = event.Subscribe([&](int) { throw std::runtime_error("second failed"); });
    auto c = event.Subscribe([&](int v) { calls.push_back(v * 10); });
    eng::LogCapture log;
    B::SafeInvoke(&event, 3);
    EXPECT_EQ(calls, (std::vector<int>{3, 30}));
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 1u);
    EXPECT_TRUE(log.Contains("second failed"));

    B::SafeInvoke(static_cast<const eng::Event<int>*>(nullptr), 1); // a missing event does nothing
    std::function<void(int)> empty;
    B::SafeInvoke(empty, 1);
}

TEST(BasicEx, SafeInvokeSkipsASubscriberRemovedDuringTheCall) {
    eng::Event<> event;
    int later = 0;
    eng::Subscription second;
    auto first = event.Subscribe([&] { second.Reset(); });
    second = event.Subscribe([&] { ++later; });
    B::SafeInvoke(event);
    EXPECT_EQ(later, 0);
}

TEST(BasicEx, RandomOneTreatsArraysAndListsDifferently) {
    const std::array<int, 1> one{7};
    EXPECT_EQ(B::RandomOne(one, -1), -1);
    EXPECT_EQ(B::RandomOne(std::vector<int>{7}, -1), 7);
    EXPECT_EQ(B::RandomOne(std::vector<int>{}, -1), -1);
    EXPECT_EQ(B::RandomOne(static_cast<const std::vector<int>*>(nullptr), -1), -1);
    const std::array<int, 2> two{4, 5};
    for (int i = 0; i < 20; ++i) {
        const int v = B::RandomOne(two, -1);
        EXPECT_TRUE(v == 4 || v == 5);
    }
}

} // namespace
