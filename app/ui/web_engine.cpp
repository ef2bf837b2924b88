#include "web_engine.h"

#include <libsoup/soup.h>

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

}  // namespace

void finishRequest(WebKitURISchemeRequest* request, GBytes* bytes, const std::string& mimeType,
                   const char* securityPolicy) {
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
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
  WebKitWebContext* context = webkit_web_context_get_default();
  // Pages come from the program itself: nothing to keep, always the copy built in.
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_register_uri_scheme(context, kScheme, serveResource, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
}

}  // namespace qv::ui
