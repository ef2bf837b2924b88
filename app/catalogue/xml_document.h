// The one XML document component of the program, on libxml2 and libxslt. Every XML text the
// program reads (the catalogue, a downloaded catalogue, the error catalogue, saved files,
// stylesheets) goes through Document::loadFile or Document::loadText, which refuse any document
// type declaration (so no entity is ever declared, let alone expanded), load nothing external,
// use no network and stay within libxml2's size limits. Files are read only when they are
// regular files of sane size. Nothing is added to a document that could not be read back.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct _xmlDoc;
struct _xmlNode;
struct _xsltStylesheet;

namespace qv::xml {

// Why a document could not be had.
struct LoadProblem {
  std::string reason;    // for the user: "is a directory", "not well-formed XML (line 3: ...)"
  bool missing = false;  // the file does not exist
};

// The largest file loadFile reads: far above any catalogue (100,000 providers take 16 MB).
inline constexpr std::size_t kMaxDocumentBytes = 256u * 1024 * 1024;

// Whether text may stand in an XML 1.0 document: UTF-8 of the characters XML allows (no other
// control character than tab, line feed and carriage return, no U+FFFE or U+FFFF, no surrogate).
bool isXmlText(std::string_view text);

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

  // Adds an attribute after those already there (attributes keep their order). False, adding
  // nothing, when the name or the value is not XML text (isXmlText).
  bool addAttribute(std::string_view name, std::string_view value);
  bool appendChild(Node child);
  // Frees a node that was made but never attached (an attached one goes with its document).
  void discard();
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
  // Null when the file is missing, not a regular file, larger than kMaxDocumentBytes,
  // unreadable, not well-formed or has a document type declaration; `problem` then says which.
  static std::unique_ptr<Document> loadFile(const std::filesystem::path& path, LoadProblem* problem = nullptr);
  static std::unique_ptr<Document> loadText(std::string_view text, LoadProblem* problem = nullptr);

  // The document element when it has that name.
  Node selectRoot(std::string_view name) const;
  Node root() const;
  Node createElement(std::string_view name);
  bool setRoot(Node element);

  // UTF-8, without an XML declaration, as it is (no indentation added).
  std::string toText() const;
  // Replaces the file whole (replaceFile: a link stays a link, the permissions stay, a killed
  // save's leftovers go); on failure the old file is untouched.
  bool save(const std::filesystem::path& path, std::string* error = nullptr) const;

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
