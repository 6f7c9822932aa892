#include "gltf/glb_writer.h"

#include <algorithm>
#include <initializer_list>
#include <limits>

#include "gltf/geometry_ahead.h"
#include "gltf/glb_layout.h"

namespace polymill {

namespace {

constexpr std::uint32_t kGlbMagic = 0x46546C67;  // "glTF"
constexpr std::uint32_t kJsonChunk = 0x4E4F534A;
constexpr std::uint32_t kBinChunk = 0x004E4942;
constexpr std::uint64_t kLargestGlb = std::numeric_limits<std::uint32_t>::max();
constexpr std::string_view kTooLarge = "the scene is too large for one GLB file (4 GiB)";

// A GLB's bytes on their way to the sink, which must outlive it, counted.
class GlbOut {
 public:
  explicit GlbOut(const GlbSink& sink) : sink_(sink) {}

  void raw(std::span<const std::uint8_t> bytes) {
    flush();
    ok_ = ok_ && sink_.take(bytes);
    written_ += bytes.size();
  }

  void padTo4(std::uint8_t with) {
    while ((written_ + bytes_.size()) % 4 != 0) {
      bytes_.push_back(with);
    }
  }

  std::uint64_t written() const { return written_ + bytes_.size(); }

  // False when any of the bytes did not reach the sink.
  bool finish() {
    flush();
    return ok_;
  }

 private:
  void flush() {
    if (!bytes_.empty()) {
      ok_ = ok_ && sink_.take(bytes_);
      written_ += bytes_.size();
      bytes_.clear();
    }
  }

  const GlbSink& sink_;
  std::vector<std::uint8_t> bytes_;
  std::uint64_t written_ = 0;
  bool ok_ = true;
};

constexpr std::string_view kOutgrown = "the GLB's description outgrew the room made for it";

// The JSON, in the room made for it before any object was placed, padded
// with spaces: the same bytes whichever way the file is written. A scene with
// nothing to draw has no binary chunk, and the JSON takes its header's room too.
bool describe(const GlbLayout& layout, std::string& json) {
  json = layout.json();
  const std::uint64_t room = layout.jsonBound();
  if (json.size() > room) {
    return false;
  }
  json.resize(room + (layout.binSize() > 0 ? 0 : 8), ' ');
  return true;
}

void writeImages(GlbOut& out, const GlbLayout& layout) {
  for (const EmbeddedTextures::Image& image : layout.textures().images) {
    out.raw(image.bytes);
    out.padTo4(0);
  }
}

// Words of a GLB's headers, little-endian.
std::vector<std::uint8_t> wordsOf(std::initializer_list<std::uint32_t> words) {
  std::vector<std::uint8_t> bytes;
  for (const std::uint32_t word : words) {
    for (int shift = 0; shift < 32; shift += 8) {
      bytes.push_back(static_cast<std::uint8_t>(word >> shift));
    }
  }
  return bytes;
}

std::span<const std::uint8_t> bytesOf(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Where the sink can be written again (a file, memory), the file is written
// once: the binary chunk after room for the JSON, then the JSON, made last,
// into its room.
std::optional<std::string> writeOnce(const RunOutcome& run, GeometryAhead& objects, GlbLayout& layout,
                                     const GlbSink& sink, GlbReport& report) {
  const std::uint64_t room = layout.jsonBound();
  GlbOut out(sink);
  out.raw(std::vector<std::uint8_t>(20 + room + 8, ' '));  // the headers and the JSON, written over at the end
  for (std::size_t index = 0; index < run.objects.size(); ++index) {
    const ObjectGeometry* made = objects.next();
    if (made == nullptr) {
      return std::string(objects.failure());
    }
    report.facesLeftOut += made->facesLeftOut;
    layout.place(index, *made);
    out.raw(made->arrays);
    if (out.written() > kLargestGlb) {
      return std::string(kTooLarge);
    }
  }
  layout.placeImages();
  writeImages(out, layout);
  if (!out.finish()) {
    return "the GLB could not be written";
  }
  std::string json;
  if (!describe(layout, json)) {
    return std::string(kOutgrown);
  }
  const bool bin = layout.binSize() > 0;
  if (out.written() > kLargestGlb) {
    return std::string(kTooLarge);
  }
  const std::vector<std::uint8_t> headers = wordsOf(
      {kGlbMagic, 2U, static_cast<std::uint32_t>(out.written()), static_cast<std::uint32_t>(json.size()), kJsonChunk});
  const std::vector<std::uint8_t> binHeader = wordsOf({static_cast<std::uint32_t>(layout.binSize()), kBinChunk});
  const bool written =
      sink.patch(0, headers) && sink.patch(20, bytesOf(json)) && (!bin || sink.patch(20 + room, binHeader));
  return written ? std::nullopt : std::optional<std::string>("the GLB could not be written");
}

// Where the bytes can only follow one another (a pipe, a writer), the JSON
// goes first: the objects' geometry is made twice, once to size the file and
// once to write it, so that no more than one object's is held at a time.
std::optional<std::string> writeInTwoPasses(const RunOutcome& run, GeometryAhead& objects, GlbLayout& layout,
                                            const GlbSink& sink, GlbReport& report) {
  for (std::size_t index = 0; index < run.objects.size(); ++index) {
    const ObjectGeometry* made = objects.next();
    if (made == nullptr) {
      return std::string(objects.failure());
    }
    report.facesLeftOut += made->facesLeftOut;
    layout.place(index, *made);
  }
  layout.placeImages();
  std::string json;
  if (!describe(layout, json)) {
    return std::string(kOutgrown);
  }
  const std::uint64_t jsonChunk = json.size();
  const std::uint64_t binChunk = layout.binSize() == 0 ? 0 : 8 + layout.binSize();
  const std::uint64_t total = 12 + 8 + jsonChunk + binChunk;
  if (total > kLargestGlb) {
    return std::string(kTooLarge);
  }
  if (!sink.expect(total)) {
    return "not enough memory for the GLB";
  }
  GlbOut out(sink);
  out.raw(
      wordsOf({kGlbMagic, 2U, static_cast<std::uint32_t>(total), static_cast<std::uint32_t>(jsonChunk), kJsonChunk}));
  out.raw(bytesOf(json));
  if (binChunk > 0) {
    out.raw(wordsOf({static_cast<std::uint32_t>(layout.binSize()), kBinChunk}));
    objects.rewind();
    for (std::size_t index = 0; index < run.objects.size(); ++index) {
      const ObjectGeometry* made = objects.next();
      if (made == nullptr) {
        return std::string(objects.failure());
      }
      out.raw(made->arrays);
    }
    writeImages(out, layout);
  }
  if (!out.finish()) {
    return "the GLB could not be written";
  }
  if (out.written() != total) {
    return "the scene changed between the GLB's two passes";
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> writeGlb(const RunOutcome& run, SceneObjects& objects, const GlbOptions& options,
                                    const GlbSink& sink, GlbReport& report) {
  report = {};
  GlbLayout layout(run, embedTextures(run.materials.materials, options.textures, report.textureNotes));
  GeometryAhead ahead(run, objects, options.threads);
  return sink.patch ? writeOnce(run, ahead, layout, sink, report) : writeInTwoPasses(run, ahead, layout, sink, report);
}

}  // namespace polymill
