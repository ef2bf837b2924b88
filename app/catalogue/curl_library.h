// libcurl, loaded when the first update runs rather than at every start of the program: its
// dependencies take several times longer to load than a whole probe takes to run.
#pragma once

#include <curl/curl.h>

namespace qv::catalogue {

struct CurlLibrary {
  CURLcode (*globalInit)(long flags);
  CURL* (*easyInit)();
  CURLcode (*easySetopt)(CURL*, CURLoption, ...);
  CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...);
  void (*easyCleanup)(CURL*);
  CURLM* (*multiInit)();
  CURLMcode (*multiAddHandle)(CURLM*, CURL*);
  CURLMcode (*multiRemoveHandle)(CURLM*, CURL*);
  CURLMcode (*multiPerform)(CURLM*, int* running);
  CURLMcode (*multiPoll)(CURLM*, curl_waitfd extra[], unsigned count, int timeoutMs, int* ready);
  CURLMsg* (*multiInfoRead)(CURLM*, int* left);
  CURLMcode (*multiCleanup)(CURLM*);
};

// The library, initialised once; null when it cannot be loaded.
const CurlLibrary* curlLibrary();

}  // namespace qv::catalogue
