// The program's own addresses: every page, script, style sheet and image is served as
// quorvane://app/NAME from the resources built into the program, so that pages name them by
// bare relative names.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv::ui {

inline constexpr const char* kScheme = "quorvane";
inline constexpr const char* kResourcePrefix = "/org/quorvane/app/";

// What a page of the program may load: its own resources only. Its script comes from its own
// files, never from the page's markup (no inline script, no handler attributes); the pages carry
// inline style.
inline constexpr const char* kContentSecurityPolicy =
    "default-src quorvane:; script-src quorvane:; style-src quorvane: 'unsafe-inline'; "
    "img-src quorvane:; object-src 'none'; form-action 'none'; base-uri 'none'";

// The blank page that reports are written into: the program's images and the report's own
// style, and nothing else, no script of any kind among them.
inline constexpr const char* kDocumentSecurityPolicy =
    "default-src 'none'; img-src quorvane:; style-src quorvane: 'unsafe-inline'; font-src quorvane:; "
    "object-src 'none'; frame-src 'none'; form-action 'none'; base-uri 'none'";

// The policy a resource is served under.
const char* securityPolicyFor(std::string_view name);

std::string resourceAddress(std::string_view name);

// The resource an address names: a bare file name (letters, digits, dot, dash, underscore, not
// beginning with a dot) under quorvane://app/, query and fragment ignored. Empty otherwise.
std::optional<std::string> resourceNameOf(std::string_view address);

// Whether an address lies in the program's scheme at all.
bool isOwnAddress(std::string_view address);

std::string mimeTypeFor(std::string_view name);

}  // namespace qv::ui
