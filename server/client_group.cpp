#include "server/client_group.h"

#include <boost/asio/ip/address.hpp>
#include <boost/system/error_code.hpp>

#include <algorithm>
#include <cstddef>

namespace leaderboard {

namespace {

// The bytes of an IPv6 address that name its network; the rest name the
// host, which its owner picks at will.
constexpr std::size_t kNetworkBytes = 8;
constexpr const char *kNetworkSuffix = "/64";

} // namespace

std::string client_group(std::string_view address)
{
    namespace ip = boost::asio::ip;
    boost::system::error_code ec;
    const ip::address parsed = ip::make_address(std::string(address), ec);
    if (ec)
        return std::string(address);
    if (parsed.is_v4())
        return parsed.to_v4().to_string();
    const ip::address_v6 v6 = parsed.to_v6();
    if (v6.is_v4_mapped())
        return ip::make_address_v4(ip::v4_mapped, v6).to_string();
    ip::address_v6::bytes_type bytes = v6.to_bytes();
    std::fill(bytes.begin() + kNetworkBytes, bytes.end(), 0);
    return ip::address_v6(bytes).to_string() + kNetworkSuffix;
}

} // namespace leaderboard
