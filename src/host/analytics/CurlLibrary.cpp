// libcurl, loaded the first time the program calls it rather than with the program: most
// starts name no collector and never send, and libcurl brings some thirty libraries (TLS,
// LDAP, Kerberos, ...) whose loading and set-up every start would otherwise pay before its
// first frame. These are the program's own definitions of the libcurl calls it makes, each
// forwarding to the library's, which it opens (once, thread-safely) on first use; the build
// links no libcurl. Where the library cannot be opened, every call fails as libcurl's own
// calls fail (no handle, an error code), with one warning line.
#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>
#include <mutex>
#include <string>

#include "host/Log.h"

namespace host {
namespace {

void* Library() {
    static void* const handle = [] {
        void* h = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!h) {
            const char* why = dlerror();
            WarnLog(std::string("cannot load libcurl, so nothing is sent: ") +
                    (why ? why : "unknown reason"));
        }
        return h;
    }();
    return handle;
}

// The library's definition of `name`, typed as `F`; null where there is none.
template <class F>
F Find(const char* name) {
    void* library = Library();
    return library ? reinterpret_cast<F>(dlsym(library, name)) : nullptr;
}

}  // namespace
}  // namespace host

// Each call finds its target once; a static initialiser is thread-safe.
#define HEAPFALL_CURL_TARGET(name) static const auto real = host::Find<decltype(&::name)>(#name)

// libcurl's own signatures end an enumeration before the "...": its values are ints, which
// is what va_start needs, but clang warns of the promotion all the same.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wvarargs"
#endif

extern "C" {

CURLcode curl_global_init(long flags) {
    HEAPFALL_CURL_TARGET(curl_global_init);
    return real ? real(flags) : CURLE_FAILED_INIT;
}

void curl_free(void* p) {
    HEAPFALL_CURL_TARGET(curl_free);
    if (real) {
        real(p);
    }
}

struct curl_slist* curl_slist_append(struct curl_slist* list, const char* text) {
    HEAPFALL_CURL_TARGET(curl_slist_append);
    return real ? real(list, text) : nullptr;
}

void curl_slist_free_all(struct curl_slist* list) {
    HEAPFALL_CURL_TARGET(curl_slist_free_all);
    if (real) {
        real(list);
    }
}

const char* curl_easy_strerror(CURLcode code) {
    HEAPFALL_CURL_TARGET(curl_easy_strerror);
    return real ? real(code) : "libcurl could not be loaded";
}

CURL* curl_easy_init(void) {
    HEAPFALL_CURL_TARGET(curl_easy_init);
    return real ? real() : nullptr;
}

void curl_easy_cleanup(CURL* curl) {
    HEAPFALL_CURL_TARGET(curl_easy_cleanup);
    if (real) {
        real(curl);
    }
}

// The option's type is in its number (curl.h's CURLOPTTYPE_*): a long, an object pointer, a
// function pointer or a curl_off_t, passed on as that type.
CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...) {
    HEAPFALL_CURL_TARGET(curl_easy_setopt);
    if (!real) {
        return CURLE_FAILED_INIT;
    }
    va_list args;
    va_start(args, option);
    CURLcode code = CURLE_BAD_FUNCTION_ARGUMENT;
    const int type = option;
    if (type < CURLOPTTYPE_OBJECTPOINT) {
        code = real(curl, option, va_arg(args, long));
    } else if (type < CURLOPTTYPE_FUNCTIONPOINT) {
        code = real(curl, option, va_arg(args, void*));
    } else if (type < CURLOPTTYPE_OFF_T) {
        using Function = void (*)();
        code = real(curl, option, va_arg(args, Function));
    } else if (type < CURLOPTTYPE_BLOB) {
        code = real(curl, option, va_arg(args, curl_off_t));
    } else {
        code = real(curl, option, va_arg(args, void*));
    }
    va_end(args);
    return code;
}

// Every kind of information is written through a pointer.
CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...) {
    HEAPFALL_CURL_TARGET(curl_easy_getinfo);
    if (!real) {
        return CURLE_FAILED_INIT;
    }
    va_list args;
    va_start(args, info);
    const CURLcode code = real(curl, info, va_arg(args, void*));
    va_end(args);
    return code;
}

CURLM* curl_multi_init(void) {
    HEAPFALL_CURL_TARGET(curl_multi_init);
    return real ? real() : nullptr;
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* easy) {
    HEAPFALL_CURL_TARGET(curl_multi_add_handle);
    return real ? real(multi, easy) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* easy) {
    HEAPFALL_CURL_TARGET(curl_multi_remove_handle);
    return real ? real(multi, easy) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_poll(CURLM* multi, struct curl_waitfd extra[], unsigned int count,
                          int timeoutMs, int* numfds) {
    HEAPFALL_CURL_TARGET(curl_multi_poll);
    return real ? real(multi, extra, count, timeoutMs, numfds) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_wakeup(CURLM* multi) {
    HEAPFALL_CURL_TARGET(curl_multi_wakeup);
    return real ? real(multi) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_perform(CURLM* multi, int* running) {
    HEAPFALL_CURL_TARGET(curl_multi_perform);
    return real ? real(multi, running) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_cleanup(CURLM* multi) {
    HEAPFALL_CURL_TARGET(curl_multi_cleanup);
    return real ? real(multi) : CURLM_INTERNAL_ERROR;
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* left) {
    HEAPFALL_CURL_TARGET(curl_multi_info_read);
    if (!real) {
        *left = 0;
        return nullptr;
    }
    return real(multi, left);
}

CURLU* curl_url(void) {
    HEAPFALL_CURL_TARGET(curl_url);
    return real ? real() : nullptr;
}

void curl_url_cleanup(CURLU* url) {
    HEAPFALL_CURL_TARGET(curl_url_cleanup);
    if (real) {
        real(url);
    }
}

CURLUcode curl_url_get(CURLU* url, CURLUPart what, char** part, unsigned int flags) {
    HEAPFALL_CURL_TARGET(curl_url_get);
    return real ? real(url, what, part, flags) : CURLUE_OUT_OF_MEMORY;
}

CURLUcode curl_url_set(CURLU* url, CURLUPart what, const char* part, unsigned int flags) {
    HEAPFALL_CURL_TARGET(curl_url_set);
    return real ? real(url, what, part, flags) : CURLUE_OUT_OF_MEMORY;
}

}  // extern "C"
