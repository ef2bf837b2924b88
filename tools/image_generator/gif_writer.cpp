#include "gif_writer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

namespace qvimages {
namespace {

constexpr std::size_t kMaxColours = 255;  // index 255 stays free for transparency
constexpr std::uint8_t kTransparent = 255;

// Byte by byte: GCC 12 warns wrongly about vector range inserts here.
void append(std::vector<std::uint8_t>& out, const std::uint8_t* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) out.push_back(bytes[i]);
}

struct Colour {
  std::array<int, 3> rgb;
  long count;
};

// Splits the colours in boxes along their widest channel at the weighted median, until there
// are as many boxes as palette entries or no box can be split.
std::vector<std::vector<Colour>> medianCut(std::vector<Colour> colours) {
  std::vector<std::vector<Colour>> boxes;
  boxes.push_back(std::move(colours));
  while (boxes.size() < kMaxColours) {
    int best = -1, bestChannel = 0, bestRange = 0;
    for (std::size_t b = 0; b < boxes.size(); ++b) {
      if (boxes[b].size() < 2) continue;
      for (int c = 0; c < 3; ++c) {
        auto [lo, hi] = std::minmax_element(boxes[b].begin(), boxes[b].end(),
                                            [c](const Colour& x, const Colour& y) { return x.rgb[c] < y.rgb[c]; });
        const int range = hi->rgb[c] - lo->rgb[c];
        if (range > bestRange) {
          best = static_cast<int>(b);
          bestChannel = c;
          bestRange = range;
        }
      }
    }
    if (best < 0) break;
    auto& box = boxes[static_cast<std::size_t>(best)];
    std::sort(box.begin(), box.end(), [bestChannel](const Colour& x, const Colour& y) {
      return x.rgb[bestChannel] != y.rgb[bestChannel] ? x.rgb[bestChannel] < y.rgb[bestChannel] : x.rgb < y.rgb;
    });
    long total = 0;
    for (const auto& c : box) total += c.count;
    long seen = 0;
    std::size_t split = 1;
    for (std::size_t i = 0; i + 1 < box.size(); ++i) {
      seen += box[i].count;
      split = i + 1;
      if (seen * 2 >= total) break;
    }
    std::vector<Colour> upper(box.begin() + static_cast<long>(split), box.end());
    box.resize(split);
    boxes.push_back(std::move(upper));
  }
  return boxes;
}

class LzwWriter {
 public:
  LzwWriter(std::vector<std::uint8_t>& out, int minCodeSize) : out_(out), minCodeSize_(minCodeSize) {}

  void encode(const std::vector<std::uint8_t>& indexes) {
    const int clear = 1 << minCodeSize_;
    const int end = clear + 1;
    resetTable();
    put(clear);
    int prefix = -1;
    for (std::uint8_t index : indexes) {
      if (prefix < 0) {
        prefix = index;
        continue;
      }
      const auto key = (static_cast<long>(prefix) << 8) | index;
      if (auto it = table_.find(key); it != table_.end()) {
        prefix = it->second;
        continue;
      }
      put(prefix);
      if (next_ < 4096) {
        table_[key] = next_++;
        if (next_ > (1 << codeSize_) && codeSize_ < 12) ++codeSize_;
      } else {
        put(clear);
        resetTable();
      }
      prefix = index;
    }
    if (prefix >= 0) put(prefix);
    put(end);
    if (bitCount_ > 0) bytes_.push_back(static_cast<std::uint8_t>(bits_));
    for (std::size_t i = 0; i < bytes_.size(); i += 255) {
      const std::size_t n = std::min<std::size_t>(255, bytes_.size() - i);
      out_.push_back(static_cast<std::uint8_t>(n));
      append(out_, bytes_.data() + i, n);
    }
    out_.push_back(0);
  }

 private:
  void resetTable() {
    table_.clear();
    next_ = (1 << minCodeSize_) + 2;
    codeSize_ = minCodeSize_ + 1;
  }
  void put(int code) {
    bits_ |= static_cast<std::uint32_t>(code) << bitCount_;
    bitCount_ += codeSize_;
    while (bitCount_ >= 8) {
      bytes_.push_back(static_cast<std::uint8_t>(bits_ & 0xFF));
      bits_ >>= 8;
      bitCount_ -= 8;
    }
  }

  std::vector<std::uint8_t>& out_;
  std::vector<std::uint8_t> bytes_;
  std::map<long, int> table_;
  int minCodeSize_;
  int codeSize_ = 0;
  int next_ = 0;
  std::uint32_t bits_ = 0;
  int bitCount_ = 0;
};

void put16(std::vector<std::uint8_t>& out, int value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

}  // namespace

bool writeGif(cairo_surface_t* image, const std::string& path) {
  cairo_surface_flush(image);
  const int width = cairo_image_surface_get_width(image);
  const int height = cairo_image_surface_get_height(image);
  const int stride = cairo_image_surface_get_stride(image);
  const unsigned char* data = cairo_image_surface_get_data(image);

  // Cairo keeps premultiplied ARGB in native order; undo both.
  std::vector<std::array<int, 3>> pixels;
  std::vector<bool> opaque;
  std::map<std::array<int, 3>, long> counts;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint32_t argb;
      std::copy_n(data + y * stride + x * 4, 4, reinterpret_cast<unsigned char*>(&argb));
      const int a = static_cast<int>(argb >> 24);
      std::array<int, 3> rgb{0, 0, 0};
      if (a > 0) {
        for (int c = 0; c < 3; ++c) rgb[c] = std::min(255, static_cast<int>(((argb >> (16 - 8 * c)) & 0xFF) * 255 / a));
      }
      pixels.push_back(rgb);
      opaque.push_back(a >= 128);
      if (a >= 128) ++counts[rgb];
    }
  }

  std::vector<Colour> colours;
  for (const auto& [rgb, count] : counts) colours.push_back({rgb, count});
  const auto boxes = medianCut(std::move(colours));
  std::map<std::array<int, 3>, std::uint8_t> indexOf;
  std::vector<std::array<int, 3>> palette;
  for (const auto& box : boxes) {
    std::array<long, 3> sum{0, 0, 0};
    long total = 0;
    for (const auto& c : box) {
      for (int i = 0; i < 3; ++i) sum[i] += c.rgb[i] * c.count;
      total += c.count;
      indexOf[c.rgb] = static_cast<std::uint8_t>(palette.size());
    }
    std::array<int, 3> mean{0, 0, 0};
    if (total > 0) {
      for (int i = 0; i < 3; ++i) mean[i] = static_cast<int>((sum[i] + total / 2) / total);
    }
    palette.push_back(mean);
  }
  palette.resize(256, {0, 0, 0});

  std::vector<std::uint8_t> indexes;
  indexes.reserve(pixels.size());
  bool anyTransparent = false;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    if (opaque[i]) {
      indexes.push_back(indexOf[pixels[i]]);
    } else {
      indexes.push_back(kTransparent);
      anyTransparent = true;
    }
  }

  std::vector<std::uint8_t> out;
  const std::uint8_t magic[] = {'G', 'I', 'F', '8', '9', 'a'};
  append(out, magic, sizeof magic);
  put16(out, width);
  put16(out, height);
  out.push_back(0xF7);  // global colour table of 256 entries, 8 bits per channel
  out.push_back(0);
  out.push_back(0);
  for (const auto& c : palette) {
    for (int v : c) out.push_back(static_cast<std::uint8_t>(v));
  }
  if (anyTransparent) {
    const std::uint8_t control[] = {0x21, 0xF9, 4, 0x01, 0, 0, kTransparent, 0};
    append(out, control, sizeof control);
  }
  out.push_back(0x2C);
  put16(out, 0);
  put16(out, 0);
  put16(out, width);
  put16(out, height);
  out.push_back(0);
  out.push_back(8);
  LzwWriter(out, 8).encode(indexes);
  out.push_back(0x3B);

  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace qvimages
