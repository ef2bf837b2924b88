// The catalogue file "data.xml": a root element with the bandwidth and one "provider" element
// of twelve attributes per entry.
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "provider_catalogue.h"
#include "xml_document.h"

namespace qv::catalogue {

class CatalogueFile {
 public:
  // False when the file cannot be loaded, has no "root" element, or root has no "bandwidth";
  // in the last case the walk still finds the providers.
  bool open(const std::filesystem::path& path);
  // Loads from text instead (a downloaded catalogue is handed over as text).
  bool openText(std::string_view text);
  bool readFirst(CatalogueEntry& entry);
  bool readNext(CatalogueEntry& entry);
  std::int32_t bandwidth() const { return bandwidth_; }

  // Writes the catalogue; on failure the file at path is left as it was.
  bool save(const std::filesystem::path& path, const ProviderCatalogue& catalogue);

 private:
  bool takeDocument(std::unique_ptr<xml::Document> document);
  bool readCurrent(CatalogueEntry& entry);

  std::unique_ptr<xml::Document> document_;
  xml::Node root_;
  xml::Node current_;
  std::int32_t bandwidth_ = kDefaultBandwidth;
};

// The leading decimal integer of a text (blanks, a sign, digits), or `fallback` when it has none.
std::int32_t leadingInteger(std::string_view text, std::int32_t fallback);

// Start-up: the file's bandwidth and providers into an empty catalogue (numbered from the
// guid counter in file order). Returns open's result, which callers may ignore.
bool loadCatalogue(ProviderCatalogue& catalogue, const std::filesystem::path& path);
// Exit: derived entries dropped, then saved.
bool saveCatalogue(ProviderCatalogue& catalogue, const std::filesystem::path& path);

}  // namespace qv::catalogue
