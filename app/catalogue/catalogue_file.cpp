#include "catalogue_file.h"
#include "common/integer_text.h"
#include "common/ipv4_text.h"
#include "provider_input.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <stdio.h>

#include <cerrno>
#include <cstring>

namespace qv::catalogue {
namespace {

struct Flag {
  const char* attribute;
  std::uint32_t bit;
};
constexpr Flag kFormatFlags[] = {
    {"flash", CHK_DTYPE_FLASH}, {"qt", CHK_DTYPE_QT}, {"real", CHK_DTYPE_RM}, {"winmedia", CHK_DTYPE_WM}};
constexpr Flag kCheckFlags[] = {{"chk_flash", CHK_DTYPE_FLASH},
                                {"chk_qt", CHK_DTYPE_QT},
                                {"chk_real", CHK_DTYPE_RM},
                                {"chk_winmedia", CHK_DTYPE_WM}};

// Only the exact text "1" sets a flag.
bool isSet(const std::string& text) { return text == "1"; }
const char* flagText(bool set) { return set ? "1" : "0"; }

}  // namespace

bool CatalogueFile::open(const std::filesystem::path& path) {
  xml::LoadProblem problem;
  auto document = xml::Document::loadFile(path, &problem);
  return takeDocument(std::move(document), std::move(problem));
}

bool CatalogueFile::openText(std::string_view text) {
  xml::LoadProblem problem;
  auto document = xml::Document::loadText(text, &problem);
  return takeDocument(std::move(document), std::move(problem));
}

bool CatalogueFile::takeDocument(std::unique_ptr<xml::Document> document, xml::LoadProblem problem) {
  document_ = std::move(document);
  root_ = current_ = xml::Node();
  bandwidth_ = kDefaultBandwidth;
  problem_ = std::move(problem);
  if (!document_) return false;
  root_ = document_->selectRoot("root");
  if (!root_) {
    problem_.reason = "its document element is not \"root\"";
    return false;
  }
  const auto bandwidth = root_.attribute("bandwidth");
  if (!bandwidth) return false;  // the providers can still be read
  bandwidth_ = leadingInteger(*bandwidth, kDefaultBandwidth);
  return true;
}

bool CatalogueFile::readFirst(CatalogueEntry& entry) {
  current_ = root_ ? root_.selectChild("provider") : xml::Node();
  return current_ && readCurrent(entry);
}

bool CatalogueFile::readNext(CatalogueEntry& entry) {
  if (!current_) return false;
  current_ = current_.nextSibling();  // whatever its name or kind
  return current_ && readCurrent(entry);
}

bool CatalogueFile::readCurrent(CatalogueEntry& entry) {
  if (!current_.hasAttributeMap()) {  // text or comment: the walk ends
    current_ = xml::Node();
    return false;
  }
  CatalogueEntry read;
  const auto take = [&](const char* name, std::string& into) {
    auto value = current_.attribute(name);
    if (!value) return false;
    into = std::move(*value);
    return true;
  };
  std::string text;
  if (!take("name", read.name) || !take("ip", read.host)) return false;
  for (const Flag& f : kFormatFlags) {
    if (!take(f.attribute, text)) return false;
    if (isSet(text)) read.formats |= f.bit;
  }
  for (const Flag& f : kCheckFlags) {
    if (!take(f.attribute, text)) return false;
    // A chosen format that the provider does not offer is not chosen.
    if (isSet(text) && (read.formats & f.bit)) read.checks |= f.bit;
  }
  if (!take("chk_self", text)) return false;
  if (isSet(text)) read.checks |= CHK_SELF;
  if (!take("editable", text)) return false;
  read.editable = isSet(text);
  entry = std::move(read);
  return true;
}

bool CatalogueFile::save(const std::filesystem::path& path, const ProviderCatalogue& catalogue, std::string* error) {
  const auto failed = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  auto document = xml::Document::loadText("<root bandwidth=\"" + std::to_string(catalogue.bandwidth()) + "\"></root>");
  if (!document) return failed("out of memory");
  xml::Node root = document->selectRoot("root");
  if (!root) return failed("out of memory");
  for (const auto& p : catalogue.providers()) {
    xml::Node element = document->createElement("provider");
    if (!element) return failed("out of memory");
    bool ok = element.addAttribute("name", p->name) &&
              element.addAttribute("ip", !p->host.empty() ? p->host : dottedAddress(p->address));
    for (const Flag& f : kFormatFlags) ok = ok && element.addAttribute(f.attribute, flagText(p->formats & f.bit));
    // Written from their own bits: the reader's masking by the formats is not applied here.
    for (const Flag& f : kCheckFlags) ok = ok && element.addAttribute(f.attribute, flagText(p->checks & f.bit));
    ok = ok && element.addAttribute("chk_self", flagText(p->checks & CHK_SELF)) &&
         element.addAttribute("editable", flagText(p->editable));
    if (!ok || !root.appendChild(element)) {
      element.discard();  // never attached: it is ours to free
      return failed("the provider \"" + p->name + "\" has a name or host that cannot be stored");
    }
  }
  return document->save(path, error);
}

bool loadCatalogue(ProviderCatalogue& catalogue, const std::filesystem::path& path, std::string* unreadable) {
  CatalogueFile file;
  const bool opened = file.open(path);
  if (unreadable) *unreadable = file.problem().missing ? std::string() : file.problem().reason;
  std::lock_guard lock(catalogue);
  catalogue.setBandwidth(file.bandwidth());
  CatalogueEntry entry;
  for (bool more = file.readFirst(entry); more; more = file.readNext(entry)) {
    Provider& p = catalogue.addBack();
    p.name = entry.name;
    p.host = storedHost(entry.host);
    p.formats = entry.formats;
    p.checks = entry.checks;
    p.editable = entry.editable;
  }
  return opened;
}

bool saveCatalogue(ProviderCatalogue& catalogue, const std::filesystem::path& path, std::string* error) {
  {
    std::lock_guard lock(catalogue);
    catalogue.removeDerived();
  }
  CatalogueFile file;
  return file.save(path, catalogue, error);
}

std::filesystem::path setAsideUnreadable(const std::filesystem::path& path, std::string* error) {
  for (int n = 1; n < 100; ++n) {
    const std::filesystem::path aside = path.string() + ".unreadable" + (n == 1 ? "" : "." + std::to_string(n));
    // Never over an earlier one: that, too, is something the user may want back.
    if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return aside;
    if (errno != EEXIST) break;
  }
  if (error) *error = std::strerror(errno);
  return {};
}

}  // namespace qv::catalogue
