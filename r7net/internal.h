// Internal to R7Net, shared by its transfer and answer modules; not part of
// the public API.
#ifndef R7NET_INTERNAL_H
#define R7NET_INTERNAL_H

#include <cstddef>
#include <cstdlib>
#include <cstring>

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

} // namespace r7net_internal

#endif
