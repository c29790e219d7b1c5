// Whom a peer counts as for the limits kept per client: an IPv4 address on
// its own, an IPv6 address by its /64 network.
#include <gtest/gtest.h>

#include <string>

#include "server/client_group.h"

namespace {

TEST(ClientGroup, Ipv6CountsByItsNetworkAndIpv4ByItsAddress)
{
    struct Case {
        const char *address, *group;
    } const cases[] = {
        {"192.0.2.7", "192.0.2.7"},
        {"127.0.0.1", "127.0.0.1"},
        // Any host part of one /64 is the same client; the next /64 is not.
        {"2001:db8:1:2:3:4:5:6", "2001:db8:1:2::/64"},
        {"2001:db8:1:2::1", "2001:db8:1:2::/64"},
        {"2001:DB8:1:2:ffff:ffff:ffff:ffff", "2001:db8:1:2::/64"},
        {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
        {"::1", "::/64"},
        {"fe80::1%1", "fe80::/64"},
        // An IPv4 client on a dual-stack socket is still that IPv4 address.
        {"::ffff:192.0.2.7", "192.0.2.7"},
        // Not an address (say, a proxy's header): itself.
        {"", ""},
        {"unknown", "unknown"},
        {"192.0.2.7:80", "192.0.2.7:80"},
        {"2001:db8::/64", "2001:db8::/64"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(leaderboard::client_group(c.address), c.group) << c.address;
}

} // namespace
