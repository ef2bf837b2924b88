#include "catalogue_takeover.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "catalogue_file.h"
#include "provider_input.h"

namespace qv::catalogue {
namespace {

// A private file in the temporary folder (mode 0600, a name nobody can guess), which is
// always removed again.
class TemporaryFile {
 public:
  TemporaryFile() {
    std::error_code ec;
    auto folder = std::filesystem::temp_directory_path(ec);
    if (ec) folder = "/tmp";
    path_ = (folder / "qvsXXXXXX").string();
    fd_ = mkostemp(path_.data(), O_CLOEXEC);
    if (fd_ < 0) path_.clear();
  }
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  bool write(const std::uint8_t* data, std::size_t size) {
    if (fd_ < 0) return false;
    for (std::size_t done = 0; done < size;) {
      const ssize_t n = ::write(fd_, data + done, size - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    return closed;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace

int takeOverCatalogue(ProviderCatalogue& catalogue, const std::uint8_t* data, std::size_t size) {
  if (size == 0 || data == nullptr) return 0;
  CatalogueFile file;
  {
    TemporaryFile temporary;
    if (!temporary.write(data, size)) return 0;
    if (!file.open(temporary.path())) return 0;  // the file goes when `temporary` does
  }
  std::vector<CatalogueEntry> predefined;
  CatalogueEntry entry;
  for (bool more = file.readFirst(entry); more; more = file.readNext(entry)) {
    // A download whose names or hosts are not plain text, or that holds a malformed IPv6
    // literal, is not a catalogue we take.
    if (providerTextError(entry.name, entry.host) || malformedIpv6Host(entry.host)) return 0;
    if (!entry.editable) predefined.push_back(entry);
  }
  if (predefined.empty()) return 0;
  std::lock_guard lock(catalogue);
  catalogue.removePredefined();
  for (auto it = predefined.rbegin(); it != predefined.rend(); ++it) {
    Provider& p = catalogue.addFront();
    p.name = it->name;
    p.host = storedHost(it->host);
    p.formats = it->formats;
    p.checks = it->checks;
    p.editable = it->editable;
  }
  return static_cast<int>(predefined.size());
}

}  // namespace qv::catalogue
