#include "curl_library.h"

#include <dlfcn.h>

#include <mutex>

namespace qv::catalogue {
namespace {

template <class F>
bool bind(void* library, const char* name, F& into) {
  into = reinterpret_cast<F>(dlsym(library, name));
  return into != nullptr;
}

}  // namespace

const CurlLibrary* curlLibrary() {
  static CurlLibrary curl{};
  static bool loaded = false;
  static std::once_flag once;
  std::call_once(once, [] {
    void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!library) return;
    loaded = bind(library, "curl_global_init", curl.globalInit) && bind(library, "curl_easy_init", curl.easyInit) &&
             bind(library, "curl_easy_setopt", curl.easySetopt) &&
             bind(library, "curl_easy_getinfo", curl.easyGetinfo) &&
             bind(library, "curl_easy_cleanup", curl.easyCleanup) && bind(library, "curl_multi_init", curl.multiInit) &&
             bind(library, "curl_multi_add_handle", curl.multiAddHandle) &&
             bind(library, "curl_multi_remove_handle", curl.multiRemoveHandle) &&
             bind(library, "curl_multi_perform", curl.multiPerform) &&
             bind(library, "curl_multi_poll", curl.multiPoll) &&
             bind(library, "curl_multi_info_read", curl.multiInfoRead) &&
             bind(library, "curl_multi_cleanup", curl.multiCleanup) && curl.globalInit(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  });
  return loaded ? &curl : nullptr;
}

}  // namespace qv::catalogue
