// curl_library.h - libcurl, loaded the first time a request needs it.
//
// A game links R7Net from its first frame, but talks to the leaderboard only
// when a game ends or the player opens the board. libcurl brings some thirty
// libraries with it (TLS, Kerberos, LDAP, ...); loading them at start-up makes
// every later symbol lookup, the graphics driver's included, walk a longer
// list, and keeps their pages resident for a program that may never send a
// request. So R7Net resolves the few libcurl calls it makes on first use.
//
// Usage: `const r7net_internal::CurlCalls *curl = r7net_internal::curl_calls();`
// then `curl->easy_init()` and so on. Null means libcurl is not installed or
// lacks a call; a request then fails like any other failed transfer. Safe to
// call from any thread; the library stays loaded until the process ends.
// Internal to R7Net; not part of the public API.
#ifndef R7NET_CURL_LIBRARY_H
#define R7NET_CURL_LIBRARY_H

#include <curl/curl.h>

namespace r7net_internal {

struct CurlCalls {
    CURL *(*easy_init)(void);
    CURLcode (*easy_setopt)(CURL *handle, CURLoption option, ...);
    CURLcode (*easy_perform)(CURL *handle);
    void (*easy_cleanup)(CURL *handle);
    char *(*easy_escape)(CURL *handle, const char *text, int length);
    void (*free)(void *pointer);
};

// The calls, loading libcurl on the first use; null when it cannot be loaded.
const CurlCalls *curl_calls();

} // namespace r7net_internal

#endif
