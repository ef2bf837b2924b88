#include "web_engine.h"

#include <libsoup/soup.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "resource_address.h"

namespace qv::ui {
namespace {

std::function<bool(WebKitURISchemeRequest*)>& requestHook() {
  static std::function<bool(WebKitURISchemeRequest*)> hook;
  return hook;
}

void serveResource(WebKitURISchemeRequest* request, gpointer) {
  const char* address = webkit_uri_scheme_request_get_uri(request);
  if (requestHook() && requestHook()(request)) return;
  const auto name = resourceNameOf(address);
  GBytes* bytes = name ? g_resources_lookup_data((std::string(kResourcePrefix) + *name).c_str(),
                                                 G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr)
                       : nullptr;
  if (!bytes) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "%s is not one of the program's resources", address);
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  finishRequest(request, bytes, mimeTypeFor(*name), securityPolicyFor(*name));
  g_bytes_unref(bytes);
}

void registerProgramScheme(WebKitWebContext* context) {
  // Pages come from the program itself: nothing to keep, always the copy built in.
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_register_uri_scheme(context, kScheme, serveResource, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
}

// "http://127.0.0.1:PORT" for a TCP port bound on loopback and never listened on, held for the
// program's life so that nothing else can take it: a connection there is refused at once, and
// nothing leaves the machine. Empty when no port could be had.
std::string nowhereProxy() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (fd >= 0) close(fd);
    return {};
  }
  return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));  // fd stays open
}

}  // namespace

WebKitWebContext* documentWebContext() {
  static WebKitWebContext* context = [] {
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new_ephemeral();
    std::string proxy = nowhereProxy();
    // Without a port of its own, a port that nothing listens on by convention (discard).
    if (proxy.empty()) proxy = "http://127.0.0.1:9";
    WebKitNetworkProxySettings* settings = webkit_network_proxy_settings_new(proxy.c_str(), nullptr);
    webkit_website_data_manager_set_network_proxy_settings(data, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, settings);
    webkit_network_proxy_settings_free(settings);
    WebKitWebContext* made = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);  // the context keeps it
    registerProgramScheme(made);
    return made;
  }();
  return context;
}

void disableOutgoingFeatures(WebKitSettings* settings) {
  static constexpr const char* kOutgoing[] = {
      "LinkPreconnect", "LinkPreconnectEarlyHints", "LinkPreload",
      "LinkPrefetch",   "LinkDNSPrefetch",          "WebSocket",
      "BeaconAPI",      "MediaPreloading",          "ServiceWorkerNavigationPreload"};
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    for (const char* name : kOutgoing)
      if (std::strcmp(webkit_feature_get_identifier(feature), name) == 0)
        webkit_settings_set_feature_enabled(settings, feature, FALSE);
  }
  webkit_feature_list_unref(features);
}

void finishRequest(WebKitURISchemeRequest* request, GBytes* bytes, const std::string& mimeType,
                   const char* securityPolicy) {
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream,
                                                                     static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_content_type(response, mimeType.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Security-Policy",
                              securityPolicy ? securityPolicy : kContentSecurityPolicy);
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

void setRequestHook(std::function<bool(WebKitURISchemeRequest*)> hook) { requestHook() = std::move(hook); }

void prepareWebEngine() {
  static bool prepared = false;
  if (prepared) return;
  prepared = true;
  registerProgramScheme(webkit_web_context_get_default());
}

}  // namespace qv::ui
