/*
 * Opens libcurl at run time and fills a table of function pointers from it, once per process.
 * `curlLibrary` guards the single call to `load`, which opens the library, looks up each function
 * and only then runs curl's global initialisation. A failure at any step leaves the result null
 * for good, as nothing tries again.
 */
#include "platform/net/curl_library.h"

#include <dlfcn.h>

#include <mutex>

#include "platform/core/log.h"

namespace engine::net {
namespace {

// The soname of the libcurl 7 and 8 series, whose interface the client is written against.
constexpr const char* kSoname = "libcurl.so.4";

// `F` is deduced from the table's field, so the pointer gets the type curl.h declares. dlsym
// matches the name alone and cannot check that type.
template <typename F>
bool find(void* handle, const char* name, F& into) {
  into = reinterpret_cast<F>(dlsym(handle, name));
  if (!into) log::error("net: {} has no {}; the online services are off", kSoname, name);
  return into != nullptr;
}

const CurlLibrary* load() {
  // RTLD_NOW makes unresolved symbols fail here rather than in the middle of a transfer;
  // RTLD_LOCAL keeps curl's symbols from resolving those of libraries loaded later.
  void* handle = dlopen(kSoname, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    log::error("net: cannot load {} ({}); the online services are off", kSoname, why ? why : "unknown");
    return nullptr;
  }
  static CurlLibrary lib{};
  // The chain stops at the first missing function, so one error is logged and the half-filled
  // table is not handed out.
  const bool ok = find(handle, "curl_global_init", lib.global_init) && find(handle, "curl_easy_init", lib.easy_init) &&
                  find(handle, "curl_easy_cleanup", lib.easy_cleanup) &&
                  find(handle, "curl_easy_setopt", lib.easy_setopt) &&
                  find(handle, "curl_easy_getinfo", lib.easy_getinfo) &&
                  find(handle, "curl_easy_strerror", lib.easy_strerror) &&
                  find(handle, "curl_slist_append", lib.slist_append) &&
                  find(handle, "curl_slist_free_all", lib.slist_free_all) &&
                  find(handle, "curl_multi_init", lib.multi_init) &&
                  find(handle, "curl_multi_cleanup", lib.multi_cleanup) &&
                  find(handle, "curl_multi_add_handle", lib.multi_add_handle) &&
                  find(handle, "curl_multi_remove_handle", lib.multi_remove_handle) &&
                  find(handle, "curl_multi_perform", lib.multi_perform) &&
                  find(handle, "curl_multi_poll", lib.multi_poll) &&
                  find(handle, "curl_multi_wakeup", lib.multi_wakeup) &&
                  find(handle, "curl_multi_info_read", lib.multi_info_read);
  // Kept loaded for the process's life: transfers and their handles may outlive any one client.
  if (!ok) return nullptr;
  if (lib.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    log::error("net: libcurl failed to initialise; the online services are off");
    return nullptr;
  }
  return &lib;
}

}  // namespace

const CurlLibrary* curlLibrary() {
  static std::once_flag once;
  static const CurlLibrary* lib = nullptr;
  // Threads that arrive during the first call wait here until `load` returns, so none sees `lib`
  // before it is settled.
  std::call_once(once, [] { lib = load(); });
  return lib;
}

}  // namespace engine::net
