// Catalogue files as tests write them: provider elements with their ten flags in the file's
// order, and the root around them.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace qv::test {

// One provider of a catalogue file.
struct ProviderXml {
  std::string name;
  std::string host;       // the ip attribute: an address or a host name
  unsigned formats = 15;  // flash 1, qt 2, real 4, winmedia 8
  unsigned checks = 31;   // the same bits for the chk_ attributes, and 16 for chk_self (selected)
  bool editable = true;
};

// Text for an attribute value.
inline std::string xmlText(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// The ten flag attributes, each with a leading blank, for a test that writes the name and the
// address itself.
inline std::string providerFlagsXml(const ProviderXml& p) {
  auto flag = [](unsigned v, unsigned bit) { return std::string((v & bit) ? "1" : "0"); };
  return " flash=\"" + flag(p.formats, 1) + "\" qt=\"" + flag(p.formats, 2) + "\" real=\"" + flag(p.formats, 4) +
         "\" winmedia=\"" + flag(p.formats, 8) + "\" chk_flash=\"" + flag(p.checks, 1) + "\" chk_qt=\"" +
         flag(p.checks, 2) + "\" chk_real=\"" + flag(p.checks, 4) + "\" chk_winmedia=\"" + flag(p.checks, 8) +
         "\" chk_self=\"" + flag(p.checks, 16) + "\" editable=\"" + (p.editable ? "1" : "0") + "\"";
}

inline std::string providerXml(const ProviderXml& p) {
  return "<provider name=\"" + xmlText(p.name) + "\" ip=\"" + xmlText(p.host) + "\"" + providerFlagsXml(p) + "/>";
}

// A provider whose ten flags are given as words, as a file may hold any text in them, e.g.
// "1 1 0 0 1 0 0 0 1 0"; `extra` (further attributes) is written as it is.
inline std::string providerXml(const std::string& name, const std::string& ip, const std::string& words,
                               const std::string& extra = "") {
  static const char* names[] = {"flash",  "qt",       "real",         "winmedia", "chk_flash",
                                "chk_qt", "chk_real", "chk_winmedia", "chk_self", "editable"};
  std::istringstream in(words);
  std::string out = "<provider name=\"" + xmlText(name) + "\" ip=\"" + xmlText(ip) + "\"";
  std::string value;
  for (const char* n : names) {
    in >> value;
    out += std::string(" ") + n + "=\"" + value + "\"";
  }
  return out + extra + "/>";
}

// The root element around provider elements already written.
inline std::string catalogueXml(const std::string& providers, int bandwidth = 128) {
  return "<root bandwidth=\"" + std::to_string(bandwidth) + "\">" + providers + "</root>";
}

inline std::string catalogueXml(const std::vector<ProviderXml>& providers, int bandwidth = 128) {
  std::string text;
  for (const auto& p : providers) text += providerXml(p);
  return catalogueXml(text, bandwidth);
}

}  // namespace qv::test
