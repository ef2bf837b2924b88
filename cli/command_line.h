// Parsing of one command's arguments: positionals, flags and options with a value.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qv::cli {

struct ArgumentSpec {
  std::set<std::string> flags;         // e.g. "--json"
  std::set<std::string> valueOptions;  // e.g. "--timeout"; "--timeout MS" or "--timeout=MS"
};

struct ParsedArguments {
  std::vector<std::string> positional;
  std::set<std::string> flags;
  std::map<std::string, std::string> values;
  std::string error;  // empty when the arguments parsed

  bool has(const std::string& flag) const { return flags.count(flag) != 0; }
};

ParsedArguments parseArguments(const std::vector<std::string>& args, const ArgumentSpec& accepted);

// A whole decimal number within [minimum, maximum]; empty otherwise.
std::optional<long> parseNumber(const std::string& text, long minimum, long maximum);

// The value of option `name` as a number within bounds, `fallback` when it was not given;
// empty when it was given but is not such a number.
std::optional<long> optionNumber(const ParsedArguments& parsed, const std::string& name, long fallback, long minimum,
                                 long maximum);

}  // namespace qv::cli
