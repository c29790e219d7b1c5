// Who a connection or a request counts as, for every limit kept per client:
// the connections it may hold open, the rate limit on scores and the turns
// at the workers. An IPv4 address counts on its own; an IPv6 address counts
// as its /64 network, since one home or one server is routinely given a
// whole /64 and may take any address in it: counted one address at a time,
// a single machine would have 2^64 allowances.
//
// Usage: client_group(address) with the peer's address as text, or the
// address a trusted proxy passed on. An IPv4 address written as IPv6
// (::ffff:a.b.c.d, as a dual-stack socket reports it) counts as that IPv4
// address; text that is not an address counts as itself. The log keeps
// showing the full address.
#pragma once

#include <string>
#include <string_view>

namespace leaderboard {

std::string client_group(std::string_view address); // "192.0.2.7", "2001:db8:1:2::/64"

} // namespace leaderboard
