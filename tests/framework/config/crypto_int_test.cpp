#include "framework/config/crypto_int.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "platform/data/fields.h"

namespace {

using Torvik::CryptoInt;

class CryptoIntTest : public ::testing::Test {
protected:
    ~CryptoIntTest() override { CryptoInt::SetKeyGenerator({}); }
};

TEST_F(CryptoIntTest, ReadsBackEveryValueIncludingTheExtremes) {
    for (std::int32_t value : {0, -1, 1, INT_MAX, INT_MIN}) {
        const CryptoInt protectedValue(value);
        EXPECT_EQ(protectedValue.Value(), value);
        EXPECT_EQ(static_cast<std::int32_t>(protectedValue), value);
        EXPECT_EQ(protectedValue.ToString(), std::to_string(value));
        EXPECT_EQ(static_cast<std::string>(protectedValue), std::to_string(value));
        EXPECT_NE(protectedValue.k, 0);
        EXPECT_EQ(protectedValue.c, value);
        for (std::int32_t key : {1, -1, INT_MAX, INT_MIN}) {
            EXPECT_EQ(CryptoInt::Decrypt(CryptoInt::Encrypt(value, key), key), value) << value << " with " << key;
        }
    }
}

TEST_F(CryptoIntTest, AChangedFieldReadsZeroAndIncrementsToOne) {
    struct Case {
        const char* field;
        std::int32_t CryptoInt::*member;
    };
    const Case cases[] = {{"k", &CryptoInt::k}, {"v", &CryptoInt::v}, {"c", &CryptoInt::c}};
    CryptoInt::SetKeyGenerator([] { return 0x1234; });
    for (const Case& c : cases) {
        CryptoInt value(500);
        value.*c.member += 1000;
        EXPECT_EQ(value.Value(), 0) << c.field;
        ++value;
        EXPECT_EQ(value.Value(), 1) << c.field;
    }
}

TEST_F(CryptoIntTest, IncrementWrapsAtTheTopAndTheDefaultReadsZero) {
    CryptoInt top(INT_MAX);
    CryptoInt before = top++;
    EXPECT_EQ(before.Value(), INT_MAX);
    EXPECT_EQ(top.Value(), INT_MIN);
    EXPECT_EQ((++CryptoInt(-1)).Value(), 0);
    EXPECT_EQ(CryptoInt().Value(), 0);
}

TEST_F(CryptoIntTest, ADrawnZeroKeyIsDrawnAgain) {
    int draws = 0;
    CryptoInt::SetKeyGenerator([&draws] { return draws++ == 0 ? 0 : -77; });
    const CryptoInt value(3);
    EXPECT_EQ(draws, 2);
    EXPECT_EQ(value.k, -77);
    EXPECT_EQ(value.Value(), 3);
}

TEST_F(CryptoIntTest, TheSameNumberGetsDifferentKeysEachTime) {
    std::set<std::int32_t> keys;
    for (int i = 0; i < 100; ++i) {
        const CryptoInt value(42);
        EXPECT_EQ(value.Value(), 42);
        keys.insert(value.k);
    }
    EXPECT_EQ(keys.size(), 100u);
}

TEST_F(CryptoIntTest, WritesItsMembersAsKThenVThenC) {
    CryptoInt::SetKeyGenerator([] { return 5; });
    EXPECT_EQ(eng::ToJson(CryptoInt(10)), R"({"k":5,"v":20,"c":10})");
    CryptoInt read;
    ASSERT_TRUE(eng::FromJson(R"({"c":-7,"k":9,"v":)" + std::to_string(CryptoInt::Encrypt(-7, 9)) + "}", read));
    EXPECT_EQ(read.Value(), -7);
}

} // namespace
