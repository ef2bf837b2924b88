// A rendered page taken apart by libxml2's HTML parser, so that tests ask for elements and their
// text instead of matching lines of markup.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct _xmlDoc;

namespace qv::test {

class HtmlPage {
 public:
  using Table = std::vector<std::vector<std::string>>;  // rows of cell texts, headings included

  explicit HtmlPage(const std::string& html);
  ~HtmlPage();
  HtmlPage(const HtmlPage&) = delete;
  HtmlPage& operator=(const HtmlPage&) = delete;

  bool parsed() const { return doc_ != nullptr; }
  // The text of each node the expression selects, white space collapsed as a browser shows it.
  std::vector<std::string> texts(const std::string& xpath) const;
  // The first of them; empty when nothing matches.
  std::string text(const std::string& xpath) const;
  std::size_t count(const std::string& xpath) const;
  // The colour that the first selected element's style attribute sets, lower case; empty for none.
  std::string colour(const std::string& xpath) const;
  // Every table in page order.
  std::vector<Table> tables() const;
  // The table whose first row holds exactly these headings; empty when there is none.
  Table tableWithHeadings(const std::vector<std::string>& headings) const;

 private:
  _xmlDoc* doc_;
};

std::string collapseWhiteSpace(const std::string& text);

}  // namespace qv::test
