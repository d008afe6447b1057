// How the proxy settings are read: the address of a proxy, and the no_proxy list.
#include "platform/posix/http_proxy.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/http.h"

namespace zephra::platform::http_proxy {
namespace {

struct BypassCase {
    const char* noProxy;
    const char* host;
    std::uint16_t port;
    bool bypassed;
};

TEST(NoProxy, NamesHostsByNameSuffixAndAddressesByAddressOrRange) {
    const BypassCase cases[] = {
        {"*", "station.example", 80, true},
        {"example.org", "www.example.org", 80, true},
        {".example.org", "www.example.org", 80, true},
        {"ample.org", "www.example.org", 80, false},
        {"127.0.0.1", "127.0.0.1", 80, true},
        {"127.0.0.0/8", "127.0.0.1", 80, true},
        {"127.0.0.0/8", "127.1.2.3", 80, true},
        {"10.0.0.0/8, 127.0.0.0/8", "127.0.0.1", 80, true},
        {"10.0.0.0/8", "10.255.0.1", 80, true},
        {"10.0.0.0/8", "11.0.0.1", 80, false},
        {"192.168.1.0/24", "192.168.1.200", 80, true},
        {"192.168.1.0/24", "192.168.2.1", 80, false},
        {"0.0.0.0/0", "203.0.113.9", 80, true},
        {"10.0.0.0/33", "10.0.0.1", 80, false},
        {"10.0.0.0/", "10.0.0.1", 80, false},
        // Suffixes are for names: none of these names 127.0.0.1.
        {".0.0.1", "127.0.0.1", 80, false},
        {"0.0.1", "127.0.0.1", 80, false},
        {"7.0.0.1", "127.0.0.1", 80, false},
        // Nor does an address or a range name a host name.
        {"127.0.0.0/8", "localhost", 80, false},
        {"127.0.0.1", "localhost", 80, false},
        {"::1", "::1", 80, true},
        {"::1/128", "::1", 80, true},
        {"fd00::/8", "fd12:3456::1", 80, true},
        {"fd00::/8", "fe80::1", 80, false},
        {"::/0", "2001:db8::1", 80, true},
        {"::/0", "127.0.0.1", 80, false},  // an IPv6 range holds no IPv4 address
        {"127.0.0.1:8470", "127.0.0.1", 8470, true},
        {"127.0.0.1:8470", "127.0.0.1", 80, false},
        {"[::1]:8470", "::1", 8470, true},
        {"localhost:1", "localhost", 8470, false},
    };
    for (const BypassCase& c : cases) {
        EXPECT_EQ(Bypassed(c.noProxy, c.host, c.port), c.bypassed)
            << "no_proxy=" << c.noProxy << " host " << c.host << " port " << c.port;
    }
}

TEST(ProxyAddress, SchemesHostsPortsAndLogins) {
    const std::optional<Proxy> http = Parse("http://user:pa/ss@proxy.example:3128/");
    ASSERT_TRUE(http);
    EXPECT_EQ(http->kind, ProxyKind::http);
    EXPECT_EQ(http->host, "proxy.example");
    EXPECT_EQ(http->port, 3128);
    EXPECT_EQ(http->authorization, "Basic dXNlcjpwYS9zcw==");  // "user:pa/ss"
    EXPECT_EQ(http->shown, "http://proxy.example:3128");

    const std::optional<Proxy> socks = Parse("socks5h://tunnel%40me:p%3Ass@127.0.0.1:1080");
    ASSERT_TRUE(socks);
    EXPECT_EQ(socks->kind, ProxyKind::socks5h);
    EXPECT_EQ(socks->user, "tunnel@me");
    EXPECT_EQ(socks->password, "p:ss");
    EXPECT_TRUE(socks->authorization.empty());

    EXPECT_EQ(Parse("SOCKS5://[::1]")->kind, ProxyKind::socks5);
    EXPECT_EQ(Parse("[::1]")->port, 1080);
    EXPECT_FALSE(Parse(""));
    EXPECT_FALSE(Parse("  "));
}

struct BadAddressCase {
    const char* address;
    std::uint32_t error;
};

// An address we cannot follow fails, never goes direct; what it says names the proxy but never
// its user or password.
TEST(ProxyAddress, ABadOneRaisesWithoutTheLoginInItsMessage) {
    const BadAddressCase cases[] = {
        {"http://:9000", kErrorInvalidUrl},
        {"http://sailor:s3cret@:9000", kErrorInvalidUrl},
        {"ftp://sailor:s3cret@proxy.example:21", kErrorUnrecognizedScheme},
        {"socks4://sailor:s3cret@proxy.example:1080", kErrorUnrecognizedScheme},
        {"https://sailor:s3cret@proxy.example:443", kErrorUnrecognizedScheme},
        {"http://sailor:s3cret@proxy.example:99999", kErrorInvalidUrl},
        {"http://sailor:s3c/ret@proxy.example:port", kErrorInvalidUrl},
        {"http://sailor:s3c/ret@:9000", kErrorInvalidUrl},
    };
    for (const BadAddressCase& c : cases) {
        try {
            Parse(c.address);
            ADD_FAILURE() << c.address << ": no exception";
        } catch (const CInternetException& error) {
            const std::string what = error.what();
            EXPECT_EQ(error.m_dwError, c.error) << c.address << ": " << what;
            EXPECT_EQ(what.find("sailor"), std::string::npos) << what;
            EXPECT_EQ(what.find("s3c"), std::string::npos) << what;
            EXPECT_EQ(what.find("ret"), std::string::npos) << what;
        }
    }
}

}  // namespace
}  // namespace zephra::platform::http_proxy
