#include "gltf/glb_writer.h"

#include <algorithm>
#include <initializer_list>
#include <limits>

#include "gltf/geometry_ahead.h"
#include "gltf/glb_layout.h"
#include "gltf/little_endian_out.h"

namespace polymill {

namespace {

constexpr std::uint32_t kGlbMagic = 0x46546C67;  // "glTF"
constexpr std::uint32_t kJsonChunk = 0x4E4F534A;
constexpr std::uint32_t kBinChunk = 0x004E4942;
constexpr std::uint64_t kLargestGlb = std::numeric_limits<std::uint32_t>::max();
constexpr std::string_view kTooLarge = "the scene is too large for one GLB file (4 GiB)";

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

// An object's arrays, in the order GlbLayout::place placed them.
void writeArrays(LittleEndianOut& out, const ObjectGeometry& geometry) {
  if (geometry.primitives.empty()) {
    return;  // nothing to draw: no arrays were placed
  }
  for (const std::vector<float>* values : {&geometry.positions, &geometry.normals, &geometry.uvs}) {
    out.values(std::span<const float>(*values));
  }
  const bool wide = geometry.positions.size() / 3 > GlbLayout::kMostShortVertices;
  std::vector<std::uint16_t> narrow;
  for (const Primitive& primitive : geometry.primitives) {
    if (wide) {
      out.values(std::span<const std::uint32_t>(primitive.corners));
    } else {
      narrow.assign(primitive.corners.begin(), primitive.corners.end());
      out.values(std::span<const std::uint16_t>(narrow));
    }
    out.padTo4(0);
  }
}

void writeImages(LittleEndianOut& out, const GlbLayout& layout) {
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
  LittleEndianOut out(sink);
  out.raw(std::vector<std::uint8_t>(20 + room + 8, ' '));  // the headers and the JSON, written over at the end
  for (std::size_t index = 0; index < run.objects.size(); ++index) {
    const std::optional<ObjectGeometry> geometry = objects.next();
    if (!geometry) {
      return objects.failure();
    }
    report.facesLeftOut += geometry->facesLeftOut;
    layout.place(index, *geometry);
    writeArrays(out, *geometry);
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
    const std::optional<ObjectGeometry> geometry = objects.next();
    if (!geometry) {
      return objects.failure();
    }
    report.facesLeftOut += geometry->facesLeftOut;
    layout.place(index, *geometry);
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
  LittleEndianOut out(sink);
  out.raw(
      wordsOf({kGlbMagic, 2U, static_cast<std::uint32_t>(total), static_cast<std::uint32_t>(jsonChunk), kJsonChunk}));
  out.raw(bytesOf(json));
  if (binChunk > 0) {
    out.raw(wordsOf({static_cast<std::uint32_t>(layout.binSize()), kBinChunk}));
    objects.rewind();
    for (std::size_t index = 0; index < run.objects.size(); ++index) {
      const std::optional<ObjectGeometry> geometry = objects.next();
      if (!geometry) {
        return objects.failure();
      }
      writeArrays(out, *geometry);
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
