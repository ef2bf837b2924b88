// Reading and replacing the program's own files (the catalogue, the error catalogue, saved
// reports, the netrc): only regular files are read, never more than a caller's limit, and a file
// is replaced whole or not at all.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

struct FileRead {
  std::optional<std::string> bytes;  // the whole file; empty when it could not be read
  bool missing = false;              // there is no such file (a dangling link counts as none)
  std::string error;                 // why not, for the user: "is a directory", "No such file ..."
  mode_t mode = 0;                   // the file's type and permissions, when it could be opened
};

// Follows symbolic links; refuses directories, FIFOs, devices and sockets without waiting on
// them, and files larger than maxBytes.
FileRead readRegularFile(const std::filesystem::path& path, std::size_t maxBytes);

// The file that a path finally names once its symbolic links are followed (it may not exist).
// Empty when the links loop or go too deep.
std::filesystem::path finalTarget(const std::filesystem::path& path);

// Replaces the file by `bytes` through a temporary file beside it that is renamed over it, so the
// old file stays whole until the new one is complete. A symbolic link stays a link (its target is
// replaced) and the file keeps its permissions; a path that names something other than a regular
// file is refused. Temporary files that an earlier, killed save left behind are removed first.
bool replaceFile(const std::filesystem::path& path, std::string_view bytes, std::string* error = nullptr);

// Makes the file with `bytes`, as replaceFile does, but never over one that exists: when the
// file is there already (or another process makes it meanwhile) that one is kept, and the result
// is true too.
bool createFile(const std::filesystem::path& path, std::string_view bytes, std::string* error = nullptr);

// The prefix of replaceFile's temporary files beside `target` (hidden, named for the file).
std::string temporaryPrefix(const std::filesystem::path& target);

}  // namespace qv
