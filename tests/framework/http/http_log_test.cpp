#include "framework/http/http_log.h"

#include <gtest/gtest.h>

namespace {

using namespace Torvik::HttpLog;

TEST(HttpLog, MasksCredentialHeadersByName) {
    const Headers masked = MaskHeaders({{"Authorization", "Bearer x"},
                                        {"proxy-authorization", "Basic y"},
                                        {"Cookie", "a=b"},
                                        {"Set-Cookie", "c=d"},
                                        {"X-Api-Key", "k"},
                                        {"X-Session-Token", "t"},
                                        {"client_secret", "s"},
                                        {"Password", "p"},
                                        {"Content-Type", "application/json"}});
    for (std::size_t i = 0; i + 1 < masked.size(); ++i) {
        EXPECT_EQ(masked[i].second, "***") << masked[i].first;
    }
    EXPECT_EQ(masked.back().second, "application/json");
}

TEST(HttpLog, MasksQueryValuesAndUserInformation) {
    struct Case {
        const char* url;
        const char* logged;
    } cases[] = {
        {"https://h/p?a=1&apikey=XYZ&b=2", "https://h/p?a=1&apikey=***&b=2"},
        {"https://h/p?token=abc#frag", "https://h/p?token=***#frag"},
        {"https://user:pw@h/p", "https://***@h/p"},
        {"https://h/p?flag&Password=x", "https://h/p?flag&Password=***"},
        {"http://127.0.0.1:80/plain", "http://127.0.0.1:80/plain"},
        {"https://h", "https://h"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MaskUrl(c.url), c.logged) << c.url;
    }
}

TEST(HttpLog, CapsLongBodiesAndDropsBinaryOnes) {
    EXPECT_EQ(LoggedBody("{\"a\":1}\n"), "{\"a\":1}\n");
    const std::string big(10000, 'x');
    const std::string logged = LoggedBody(big);
    EXPECT_EQ(logged.substr(0, kMaxLoggedBody), big.substr(0, kMaxLoggedBody));
    EXPECT_TRUE(logged.ends_with("\xE2\x80\xA6 (10000 bytes)")) << logged.substr(kMaxLoggedBody);
    EXPECT_EQ(LoggedBody(std::string("PNG\0\x01\x02", 6)), "");
    EXPECT_EQ(LoggedBody("\xFF\xFE bad utf-8"), "");
    EXPECT_EQ(LoggedBody("caf\xC3\xA9"), "caf\xC3\xA9");
}

} // namespace
