// Requests through libcurl's easy interface: argument lists, the request
// address and the bounded answer body.
#include "r7net/r7net.h"

#include "r7f/owned.h"
#include "r7net/curl_library.h"
#include "r7net/internal.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace {

using r7net_internal::copy_text;
using r7net_internal::curl_calls;

// The body buffer grows in whole blocks and always keeps a zero after the
// received bytes, so it can be handed out as text without copying.
constexpr std::size_t body_block = 4096;

// Leaderboard answers are a few kilobytes; a server that keeps sending is
// cut off long before it can exhaust memory within the time-out.
constexpr std::size_t body_limit = 64u * 1024u * 1024u;

constexpr long request_timeout_seconds = 10;

// Release functions for libcurl's objects, for owned pointers; only called
// on objects libcurl made, so its calls are loaded by then.
void release_curl_text(char *text)
{
    curl_calls()->free(text);
}

void release_curl_handle(CURL *handle)
{
    curl_calls()->easy_cleanup(handle);
}

// Percent-encodes every byte but ASCII letters, digits and "-._~" into a
// heap copy released with free().
char *encode(const char *text)
{
    std::size_t length = std::strlen(text);
    const r7net_internal::CurlCalls *curl = curl_calls();
    if (length > INT_MAX || !curl)
        return nullptr;
    // The handle argument is not used for escaping by the libcurl we build on.
    r7f_owned<char, release_curl_text> escaped(curl->easy_escape(nullptr, text, static_cast<int>(length)));
    if (!escaped)
        return nullptr;
    return copy_text(escaped.get(), std::strlen(escaped.get()));
}

struct Body {
    r7f_owned<char, ::free> data;
    std::size_t length = 0;
    std::size_t capacity = 0;
};

// Smallest multiple of the block size greater than `needed`.
std::size_t block_capacity(std::size_t needed)
{
    return (needed / body_block + 1) * body_block;
}

// libcurl calls this for every received chunk; taking fewer bytes than given
// makes it abort the transfer.
size_t receive_body(char *chunk, size_t size, size_t count, void *user)
{
    Body *body = static_cast<Body *>(user);
    if (count != 0 && size > SIZE_MAX / count)
        return 0;
    std::size_t n = size * count;
    if (n > body_limit || body->length > body_limit - n)
        return 0;
    if (body->length + n + 1 >= body->capacity) {
        std::size_t capacity = block_capacity(body->length + n + 1);
        char *grown = static_cast<char *>(std::realloc(body->data.get(), capacity));
        if (!grown)
            return 0;
        body->data.release();
        body->data.reset(grown);
        body->capacity = capacity;
    }
    if (n > 0)
        std::memcpy(body->data.get() + body->length, chunk, n);
    body->length += n;
    body->data.get()[body->length] = '\0';
    return n;
}

// The url, then "?name=value" for the first argument and "&name=value" for
// every later one; nothing when the list is malformed.
std::optional<std::string> build_request_url(const char *url, const R7NET_ARGUMENTS *arguments)
{
    std::string request(url);
    if (!arguments)
        return request;
    if (arguments->count < 0 || arguments->count > R7NET_MAX_ARGUMENTS)
        return std::nullopt;
    std::size_t size = request.size() + 1;
    for (int i = 0; i < arguments->count; ++i) {
        if (!arguments->key[i] || !arguments->value[i])
            return std::nullopt;
        size += std::strlen(arguments->key[i]) + std::strlen(arguments->value[i]) + 2;
    }
    request.reserve(size);
    for (int i = 0; i < arguments->count; ++i) {
        request += i == 0 ? '?' : '&';
        request += arguments->key[i];
        request += '=';
        request += arguments->value[i];
    }
    return request;
}

} // namespace

R7NET_ARGUMENTS *r7net_create_arguments(void)
{
    return static_cast<R7NET_ARGUMENTS *>(std::calloc(1, sizeof(R7NET_ARGUMENTS)));
}

bool r7net_add_argument(R7NET_ARGUMENTS *arguments, const char *name, const char *value)
{
    if (!arguments || !name || !value)
        return false;
    if (arguments->count < 0 || arguments->count >= R7NET_MAX_ARGUMENTS)
        return false;
    r7f_owned<char, ::free> key(encode(name));
    r7f_owned<char, ::free> encoded_value(encode(value));
    if (!key || !encoded_value)
        return false;
    arguments->key[arguments->count] = key.release();
    arguments->value[arguments->count] = encoded_value.release();
    ++arguments->count;
    return true;
}

void r7net_destroy_arguments(R7NET_ARGUMENTS *arguments)
{
    if (!arguments)
        return;
    // Every slot is released, not only the first `count`: the list is
    // zero-filled at creation, so unused slots hold null.
    for (int i = 0; i < R7NET_MAX_ARGUMENTS; ++i) {
        std::free(arguments->key[i]);
        std::free(arguments->value[i]);
    }
    std::free(arguments);
}

char *r7net_get_raw_data(const char *url, const R7NET_ARGUMENTS *arguments)
{
    if (!url)
        return nullptr;
    try {
        Body body;
        body.data.reset(static_cast<char *>(std::calloc(body_block, 1)));
        if (!body.data)
            return nullptr;
        body.capacity = body_block;
        const r7net_internal::CurlCalls *curl = curl_calls();
        if (!curl)
            return nullptr;
        r7f_owned<CURL, release_curl_handle> handle(curl->easy_init());
        if (!handle)
            return nullptr;

        std::optional<std::string> request = build_request_url(url, arguments);
        if (!request)
            return nullptr;

        // The setter takes C varargs: each value is passed as the type
        // libcurl reads for that option.
        curl_write_callback receiver = receive_body;
        if (curl->easy_setopt(handle.get(), CURLOPT_URL, request->c_str()) != CURLE_OK ||
            curl->easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, receiver) != CURLE_OK ||
            curl->easy_setopt(handle.get(), CURLOPT_WRITEDATA, static_cast<void *>(&body)) != CURLE_OK ||
            curl->easy_setopt(handle.get(), CURLOPT_TIMEOUT, request_timeout_seconds) != CURLE_OK)
            return nullptr;
        if (curl->easy_perform(handle.get()) != CURLE_OK)
            return nullptr;
        return body.data.release();
    } catch (...) {
        return nullptr;
    }
}

R7NET_DATA *r7net_get_data(const char *url, const R7NET_ARGUMENTS *arguments)
{
    r7f_owned<char, ::free> body(r7net_get_raw_data(url, arguments));
    if (!body)
        return nullptr;
    return r7net_get_data_from_string(body.get());
}
