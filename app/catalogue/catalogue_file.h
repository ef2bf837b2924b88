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
  // Why the last open found no catalogue at all (no document, or no "root"); empty reason
  // otherwise. A root without "bandwidth" is a catalogue.
  const xml::LoadProblem& problem() const { return problem_; }

  // Writes the catalogue; on failure the file at path is left as it was. A name or host that
  // is not XML text fails the save: no file is written that would not load back.
  bool save(const std::filesystem::path& path, const ProviderCatalogue& catalogue, std::string* error = nullptr);

 private:
  bool takeDocument(std::unique_ptr<xml::Document> document, xml::LoadProblem problem);
  bool readCurrent(CatalogueEntry& entry);

  std::unique_ptr<xml::Document> document_;
  xml::Node root_;
  xml::Node current_;
  std::int32_t bandwidth_ = kDefaultBandwidth;
  xml::LoadProblem problem_;
};

// Start-up: the file's bandwidth and providers into an empty catalogue (numbered from the
// guid counter in file order). Returns open's result, which callers may ignore. A file that
// exists but holds no catalogue (not a regular file, not well-formed, a DTD, no "root") leaves
// the catalogue empty and its reason in `unreadable`; a missing file is no such case.
bool loadCatalogue(ProviderCatalogue& catalogue, const std::filesystem::path& path, std::string* unreadable = nullptr);
// Exit: derived entries dropped, then saved.
bool saveCatalogue(ProviderCatalogue& catalogue, const std::filesystem::path& path, std::string* error = nullptr);

// Moves a catalogue file that could not be read out of the way, to "<file>.unreadable" (or
// ".unreadable.2" and on, never over an earlier one), so that a new catalogue does not replace
// it; the new name, or empty with the reason in `error`.
std::filesystem::path setAsideUnreadable(const std::filesystem::path& path, std::string* error = nullptr);

}  // namespace qv::catalogue
