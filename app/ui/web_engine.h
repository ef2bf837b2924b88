// The web engine as the program sets it up: one context whose own scheme serves the built-in
// resources, and nothing else.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace qv::ui {

// Registers the scheme and the context's settings, once, before the first page loads.
void prepareWebEngine();

// The context of views that show documents from outside (reports): the program's scheme as in
// every view, and no way to the network. Its own session sends every request of any other scheme
// to a proxy that goes nowhere (a loopback port the program holds and never listens on), and
// keeps no cookies, cache or storage. Made once, on first use.
WebKitWebContext* documentWebContext();

// Turns off, in a view's settings, the features that reach out by themselves: link preconnect,
// preload, prefetch and DNS prefetch, WebSocket, beacons, media preloading.
void disableOutgoingFeatures(WebKitSettings* settings);

// Answers a request with the given bytes, under the program's content security policy (or the
// one given).
void finishRequest(WebKitURISchemeRequest* request, GBytes* bytes, const std::string& mimeType,
                   const char* securityPolicy = nullptr);

// Looked at before the resources: returns true when it has taken the request. For the test
// control only.
void setRequestHook(std::function<bool(WebKitURISchemeRequest*)> hook);

}  // namespace qv::ui
