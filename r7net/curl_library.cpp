// Loads libcurl on first use and resolves the calls R7Net makes.
#include "r7net/curl_library.h"

#include <dlfcn.h>

#include <mutex>

namespace r7net_internal {

namespace {

// The run-time name of the libcurl this client is built against; the
// package depends on it.
constexpr const char *curl_library_name = "libcurl.so.4";

// Copies a symbol address into a function pointer of the declared type.
template <typename Function>
bool resolve(void *library, const char *name, Function &call)
{
    void *address = dlsym(library, name);
    if (!address)
        return false;
    call = reinterpret_cast<Function>(address);
    return true;
}

const CurlCalls *load()
{
    // Local binding keeps libcurl's dependencies out of the global symbol
    // scope that every later library lookup searches.
    void *library = dlopen(curl_library_name, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return nullptr;
    static CurlCalls calls;
    bool complete = resolve(library, "curl_easy_init", calls.easy_init) &&
                    resolve(library, "curl_easy_setopt", calls.easy_setopt) &&
                    resolve(library, "curl_easy_perform", calls.easy_perform) &&
                    resolve(library, "curl_easy_cleanup", calls.easy_cleanup) &&
                    resolve(library, "curl_easy_escape", calls.easy_escape) &&
                    resolve(library, "curl_free", calls.free);
    if (!complete) {
        dlclose(library);
        return nullptr;
    }
    // Never closed: libcurl keeps process-wide state once it has run.
    return &calls;
}

} // namespace

const CurlCalls *curl_calls()
{
    static std::once_flag once;
    static const CurlCalls *calls = nullptr;
    std::call_once(once, [] { calls = load(); });
    return calls;
}

} // namespace r7net_internal
