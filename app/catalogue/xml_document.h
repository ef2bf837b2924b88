// The one XML document component of the program, on libxml2 and libxslt. Every XML text the
// program reads (the catalogue, a downloaded catalogue, the error catalogue, saved files,
// stylesheets) goes through Document::loadFile or Document::loadText, which parse without
// loading DTDs or external entities, without substituting entities, without any network access
// and within libxml2's size limits.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct _xmlDoc;
struct _xmlNode;
struct _xsltStylesheet;

namespace qv::xml {

// A node of a Document; valid while its document lives. Empty (false) stands for "none".
class Node {
 public:
  Node() = default;
  explicit Node(_xmlNode* node) : node_(node) {}
  explicit operator bool() const { return node_ != nullptr; }

  bool isElement() const;
  std::string name() const;

  // The first child element with exactly that name.
  Node selectChild(std::string_view name) const;
  // The next sibling of any kind: elements of any name, text and comments included.
  Node nextSibling() const;
  // Whether the node can carry attributes (elements can; text and comments cannot).
  bool hasAttributeMap() const { return isElement(); }
  // Case-sensitive look-up; empty when the node has no such attribute.
  std::optional<std::string> attribute(std::string_view name) const;
  // The whole text content.
  std::string text() const;

  // Adds an attribute after those already there (attributes keep their order).
  bool addAttribute(std::string_view name, std::string_view value);
  bool appendChild(Node child);
  bool appendText(std::string_view text);

  _xmlNode* raw() const { return node_; }

 private:
  _xmlNode* node_ = nullptr;
};

class Document {
 public:
  ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  static std::unique_ptr<Document> create();
  // Null when the file is missing, unreadable or not well-formed.
  static std::unique_ptr<Document> loadFile(const std::filesystem::path& path);
  static std::unique_ptr<Document> loadText(std::string_view text);

  // The document element when it has that name.
  Node selectRoot(std::string_view name) const;
  Node root() const;
  Node createElement(std::string_view name);
  bool setRoot(Node element);

  // UTF-8, without an XML declaration, as it is (no indentation added).
  std::string toText() const;
  // Writes a new file beside the old one and renames it over it, so the old file stays whole
  // until the new one is complete; on failure the old file is untouched.
  bool save(const std::filesystem::path& path) const;

  _xmlDoc* raw() const { return doc_; }

 private:
  friend class Stylesheet;
  explicit Document(_xmlDoc* doc) : doc_(doc) {}
  _xmlDoc* release();
  _xmlDoc* doc_;
};

// An XSLT 1.0 stylesheet. Transformations may neither read nor write files nor use the network.
class Stylesheet {
 public:
  ~Stylesheet();
  Stylesheet(const Stylesheet&) = delete;
  Stylesheet& operator=(const Stylesheet&) = delete;

  static std::unique_ptr<Stylesheet> fromText(std::string_view text);
  // The result as text, as the stylesheet's xsl:output says; empty on failure.
  std::optional<std::string> apply(const Document& document) const;

 private:
  explicit Stylesheet(_xsltStylesheet* sheet) : sheet_(sheet) {}
  _xsltStylesheet* sheet_;
};

}  // namespace qv::xml
