#include "resource_address.h"

namespace qv::ui {
namespace {
constexpr std::string_view kBase = "quorvane://app/";
}

const char* securityPolicyFor(std::string_view name) {
  return name == "blank.html" ? kDocumentSecurityPolicy : kContentSecurityPolicy;
}

std::string resourceAddress(std::string_view name) { return std::string(kBase) + std::string(name); }

bool isOwnAddress(std::string_view address) { return address.starts_with("quorvane:"); }

std::optional<std::string> resourceNameOf(std::string_view address) {
  if (!address.starts_with(kBase)) return std::nullopt;
  std::string_view name = address.substr(kBase.size());
  name = name.substr(0, name.find_first_of("?#"));
  if (name.empty() || name.front() == '.') return std::nullopt;
  for (char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                       c == '-' || c == '_' || c == '@';  // @ for the images of scale 2
    if (!plain) return std::nullopt;
  }
  return std::string(name);
}

std::string mimeTypeFor(std::string_view name) {
  const auto dot = name.rfind('.');
  const std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (ext == "html") return "text/html";
  if (ext == "js") return "text/javascript";
  if (ext == "css") return "text/css";
  if (ext == "gif") return "image/gif";
  if (ext == "png") return "image/png";
  if (ext == "xsl") return "application/xml";
  return "application/octet-stream";
}

}  // namespace qv::ui
