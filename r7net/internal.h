// Internal to R7Net, shared by its transfer and answer modules; not part of
// the public API.
#ifndef R7NET_INTERNAL_H
#define R7NET_INTERNAL_H

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace r7net_internal {

// Heap copy of `length` bytes plus a terminating zero, released with free().
inline char *copy_text(const char *text, std::size_t length)
{
    char *copy = static_cast<char *>(std::malloc(length + 1));
    if (!copy)
        return nullptr;
    if (length > 0)
        std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

// True when `text` starts with `prefix`.
inline bool begins_with(const char *text, std::string_view prefix)
{
    return text && std::strncmp(text, prefix.data(), prefix.size()) == 0;
}

// The two answers that are no table: the server's acknowledgement of a
// score, and its refusal of a request ("Error" and why).
inline bool is_acknowledgement(const char *header)
{
    return begins_with(header, "ack");
}
inline bool is_refusal(const char *header)
{
    return begins_with(header, "Error");
}

} // namespace r7net_internal

#endif
