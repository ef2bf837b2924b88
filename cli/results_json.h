// A provider's results document as one JSON object: the root's attributes as string members,
// "ping" and "pathchar" as objects, "traceroute", "port" and "format" as arrays of objects.
#pragma once

#include <cstdint>
#include <string>

#include "catalogue/xml_document.h"

namespace qv::cli {

std::string jsonString(const std::string& text);
std::string resultsJson(xml::Node root, std::int32_t guid);

}  // namespace qv::cli
