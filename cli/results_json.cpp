#include "results_json.h"

#include <libxml/tree.h>

#include <cstdio>
#include <map>
#include <string_view>
#include <vector>

namespace qv::cli {
namespace {

std::string attributesJson(xmlNode* node) {
  std::string out = "{";
  bool first = true;
  for (xmlAttr* a = node->properties; a; a = a->next) {
    xmlChar* value = xmlNodeGetContent(reinterpret_cast<xmlNode*>(a));
    out += (first ? "" : ",") + jsonString(reinterpret_cast<const char*>(a->name)) + ":" +
           jsonString(value ? reinterpret_cast<const char*>(value) : "");
    xmlFree(value);
    first = false;
  }
  return out;
}

}  // namespace

std::string jsonString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          out += escaped;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::string resultsJson(xml::Node root, std::int32_t guid) {
  if (!root.isElement()) return "{}";
  std::string out = attributesJson(root.raw());
  out += std::string(out.size() > 1 ? "," : "") + "\"guid\":" + std::to_string(guid);
  std::map<std::string, std::vector<std::string>> children;
  std::vector<std::string> order;
  for (xmlNode* c = root.raw()->children; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    const std::string name = reinterpret_cast<const char*>(c->name);
    if (!children.count(name)) order.push_back(name);
    children[name].push_back(attributesJson(c) + "}");
  }
  for (const char* single : {"ping", "pathchar", "stream"})
    if (children.count(single)) out += ",\"" + std::string(single) + "\":" + children[single].front();
  for (const char* list : {"traceroute", "port", "format", "detail", "variant"}) {
    // A stream check's lists only where there was one, so that other results read as before.
    if (!children.count(list) && (std::string_view(list) == "detail" || std::string_view(list) == "variant")) continue;
    out += ",\"" + std::string(list) + "\":[";
    const auto& items = children[list];
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + items[i];
    out += "]";
  }
  return out + "}";
}

}  // namespace qv::cli
