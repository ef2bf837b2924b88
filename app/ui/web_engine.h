// The web engine as the program sets it up: one context whose own scheme serves the built-in
// resources, and nothing else.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace qv::ui {

// Registers the scheme and the context's settings, once, before the first page loads.
void prepareWebEngine();

// Answers a request with the given bytes, under the program's content security policy (or the
// one given).
void finishRequest(WebKitURISchemeRequest* request, GBytes* bytes, const std::string& mimeType,
                   const char* securityPolicy = nullptr);

// Looked at before the resources: returns true when it has taken the request. For the test
// control only.
void setRequestHook(std::function<bool(WebKitURISchemeRequest*)> hook);

}  // namespace qv::ui
