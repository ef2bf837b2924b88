// The main window's side of an update: the downloaded catalogue replaces the predefined
// providers; the user's own stay, after them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "provider_catalogue.h"

namespace qv::catalogue {

// The number of providers taken from the download; 0 when the catalogue stays as it was (no
// download, not a catalogue, no "bandwidth", a DTD, a name or host that is not plain text, or
// no predefined entry in it).
int takeOverCatalogue(ProviderCatalogue& catalogue, const std::uint8_t* data, std::size_t size);

}  // namespace qv::catalogue
