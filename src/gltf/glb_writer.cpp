#include "gltf/glb_writer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <string_view>

#include "gltf/gltf_material.h"
#include "gltf/image_conversion.h"
#include "gltf/object_geometry.h"
#include "output/json_writer.h"
#include "platform/file_names.h"

namespace polymill {

namespace {

enum ComponentType : int { UNSIGNED_SHORT = 5123, UNSIGNED_INT = 5125, FLOAT = 5126 };
enum Target : int { NO_TARGET = 0, ARRAY_BUFFER = 34962, ELEMENT_ARRAY_BUFFER = 34963 };

constexpr std::uint32_t kGlbMagic = 0x46546C67;  // "glTF"
constexpr std::uint32_t kJsonChunk = 0x4E4F534A;
constexpr std::uint32_t kBinChunk = 0x004E4942;
constexpr std::uint64_t kLargestGlb = std::numeric_limits<std::uint32_t>::max();

// A quarter turn about x, which stands 3DS's z-up scene up in glTF's y-up space.
constexpr std::array<float, 4> kUpright = {-0.70710678F, 0, 0, 0.70710678F};

std::uint64_t padded(std::uint64_t bytes) { return (bytes + 3) / 4 * 4; }

struct BufferView {
  std::uint64_t offset = 0, length = 0;
  Target target = NO_TARGET;
};

struct Accessor {
  std::size_t view = 0;
  ComponentType type = FLOAT;
  std::uint64_t count = 0;
  std::string_view shape;                   // "SCALAR", "VEC2", "VEC3"
  std::optional<std::array<float, 3>> min;  // a position's bounds
  std::optional<std::array<float, 3>> max;
};

struct MeshPrimitive {
  std::size_t position = 0, indices = 0, material = 0;
  std::optional<std::size_t> normal, uv;
};

struct Node {
  const Object* object = nullptr;
  std::size_t index = 0;            // in the index and the flat files
  std::optional<std::size_t> mesh;  // none for an object with nothing to draw
};

struct Image {
  std::string path;
  std::string_view mimeType;
  std::vector<std::uint8_t> bytes;
  std::size_t view = 0;
};

struct TextureEntry {
  std::size_t image = 0;
  Wrap wrap = Wrap::repeat;
};

// The scene's arrays that belong to one object. A run's files hold every
// object's records, so the spans are within them; they are clipped all the same.
template <typename T>
std::span<const T> partOf(std::span<const T> all, std::uint64_t first, std::uint64_t count, std::size_t per) {
  const std::uint64_t begin = std::min<std::uint64_t>(first * per, all.size());
  const std::uint64_t end = std::min<std::uint64_t>((first + count) * per, all.size());
  return all.subspan(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

std::span<const std::uint8_t> fileOf(const RunOutcome& run, int file) {
  const auto& bytes = run.files[static_cast<std::size_t>(file)];
  return bytes ? std::span<const std::uint8_t>(*bytes) : std::span<const std::uint8_t>();
}

ObjectArrays arraysOf(const RunOutcome& run, const Object& object) {
  const SceneMaterials& materials = run.materials;
  return {partOf(fileOf(run, POLYMILL_VERTICES), object.firstVertex, object.vertices, 12),
          partOf(fileOf(run, POLYMILL_FACES), object.firstFace, object.faces, 6),
          partOf(fileOf(run, POLYMILL_MAPPING), object.firstMapping, object.mapping, 8),
          partOf(std::span<const std::int32_t>(materials.faceMaterial), object.firstFace, object.faces, 1),
          partOf(std::span<const std::uint32_t>(materials.faceSmoothing), object.firstFace, object.faces, 1)};
}

std::string_view mimeTypeOf(std::span<const std::uint8_t> bytes) {
  constexpr std::array<std::uint8_t, 8> kPng = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (bytes.size() >= kPng.size() && std::equal(kPng.begin(), kPng.end(), bytes.begin())) {
    return "image/png";
  }
  if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
    return "image/jpeg";
  }
  return {};
}

// What kind of image a file that glTF cannot hold is, for the note about it.
std::string_view kindOf(std::span<const std::uint8_t> bytes) {
  const auto startsWith = [&](std::string_view magic) {
    return bytes.size() >= magic.size() &&
           std::equal(magic.begin(), magic.end(), bytes.begin(),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
  };
  if (startsWith("BM")) return "a BMP image";
  if (startsWith("GIF8")) return "a GIF image";
  if (startsWith("II*") || startsWith("MM")) return "a TIFF image";
  if (startsWith("DDS ")) return "a DDS image";
  return "not a PNG, JPEG, BMP, TGA or GIF image";
}

std::optional<std::vector<std::uint8_t>> readWhole(const std::string& path) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(platform::openFile(path.c_str(), platform::FileMode::read),
                                                             std::fclose);
  if (!file) {
    return std::nullopt;
  }
  // Read into the vector itself, a block at a time: a block on the stack would not fit a module's.
  constexpr std::size_t kBlock = std::size_t{1} << 16;
  std::vector<std::uint8_t> bytes;
  for (std::size_t got = kBlock; got == kBlock;) {
    const std::size_t had = bytes.size();
    bytes.resize(had + kBlock);
    got = std::fread(bytes.data() + had, 1, kBlock, file.get());
    bytes.resize(had + got);
  }
  if (std::ferror(file.get()) != 0) {
    return std::nullopt;
  }
  return bytes;
}

// Little-endian bytes gathered into blocks for the sink, whatever the host's order.
class LittleEndianOut {
 public:
  explicit LittleEndianOut(const GlbSink& sink) : sink_(sink) { bytes_.reserve(kBlock); }

  void u32(std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
      bytes_.push_back(static_cast<std::uint8_t>(value >> shift));
    }
    flushIfFull();
  }
  void u16(std::uint16_t value) {
    bytes_.push_back(static_cast<std::uint8_t>(value));
    bytes_.push_back(static_cast<std::uint8_t>(value >> 8));
    flushIfFull();
  }
  void f32(float value) { u32(std::bit_cast<std::uint32_t>(value)); }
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
  bool finish() {
    flush();
    return ok_;
  }

 private:
  static constexpr std::size_t kBlock = std::size_t{1} << 20;
  void flushIfFull() {
    if (bytes_.size() >= kBlock) {
      flush();
    }
  }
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

// The file's layout: what the JSON says and where each array lies in the
// binary chunk, from the first pass; the second writes the arrays in the same order.
class GlbLayout {
 public:
  GlbLayout(const RunOutcome& run, bool textures, GlbReport& report) : run_(run), report_(report) {
    placeTextures(textures);
    for (std::size_t index = 0; index < run.objects.size(); ++index) {
      placeObject(index);
    }
    for (Image& image : images_) {
      image.view = view(image.bytes.size(), NO_TARGET);
    }
  }

  std::uint64_t binSize() const { return binSize_; }
  std::string json() const;

  // The second pass: the arrays in the order the first placed them.
  void writeBin(LittleEndianOut& out) const {
    for (const Object& object : run_.objects) {
      const ObjectGeometry geometry = geometryOf(arraysOf(run_, object));
      if (geometry.primitives.empty()) {
        continue;  // nothing to draw: no arrays were placed
      }
      writeValues(out, geometry.positions);
      writeValues(out, geometry.normals);
      writeValues(out, geometry.uvs);
      const bool wide = geometry.positions.size() / 3 > kMostShortVertices;
      for (const Primitive& primitive : geometry.primitives) {
        for (const std::uint32_t corner : primitive.corners) {
          wide ? out.u32(corner) : out.u16(static_cast<std::uint16_t>(corner));
        }
        out.padTo4(0);
      }
    }
    for (const Image& image : images_) {
      out.raw(image.bytes);
      out.padTo4(0);
    }
  }

 private:
  // An index of 16 bits may name no vertex past this: 65535 marks a restart.
  static constexpr std::size_t kMostShortVertices = 65535;

  static void writeValues(LittleEndianOut& out, const std::vector<float>& values) {
    for (const float value : values) {
      out.f32(value);
    }
    out.padTo4(0);
  }

  std::size_t view(std::uint64_t bytes, Target target) {
    views_.push_back({binSize_, bytes, target});
    binSize_ += padded(bytes);
    return views_.size() - 1;
  }

  std::size_t accessor(Accessor accessor) {
    accessors_.push_back(accessor);
    return accessors_.size() - 1;
  }

  std::size_t floatArray(const std::vector<float>& values, std::size_t per, std::string_view shape) {
    return accessor({view(values.size() * 4, ARRAY_BUFFER), FLOAT, values.size() / per, shape, {}, {}});
  }

  std::size_t positions(const std::vector<float>& values) {
    std::array<float, 3> min = {values[0], values[1], values[2]};
    std::array<float, 3> max = min;
    for (std::size_t i = 0; i < values.size(); ++i) {
      min[i % 3] = std::min(min[i % 3], values[i]);
      max[i % 3] = std::max(max[i % 3], values[i]);
    }
    const std::size_t made = floatArray(values, 3, "VEC3");
    accessors_[made].min = min;
    accessors_[made].max = max;
    return made;
  }

  std::size_t materialOf(std::int32_t material) {
    if (material >= 0) {
      return static_cast<std::size_t>(material);
    }
    if (!defaultMaterial_) {
      defaultMaterial_ = run_.materials.materials.size();
    }
    return *defaultMaterial_;
  }

  void placeObject(std::size_t index) {
    const Object& object = run_.objects[index];
    const ObjectGeometry geometry = geometryOf(arraysOf(run_, object));
    report_.facesLeftOut += geometry.facesLeftOut;
    Node node{&object, index, std::nullopt};
    if (!geometry.primitives.empty()) {
      const std::size_t position = positions(geometry.positions);
      std::optional<std::size_t> normal;
      std::optional<std::size_t> uv;
      if (!geometry.normals.empty()) {
        normal = floatArray(geometry.normals, 3, "VEC3");
      }
      if (!geometry.uvs.empty()) {
        uv = floatArray(geometry.uvs, 2, "VEC2");
      }
      const bool wide = geometry.positions.size() / 3 > kMostShortVertices;
      std::vector<MeshPrimitive> primitives;
      for (const Primitive& primitive : geometry.primitives) {
        const std::size_t bytes = primitive.corners.size() * (wide ? 4 : 2);
        const std::size_t indices = accessor({view(bytes, ELEMENT_ARRAY_BUFFER),
                                              wide ? UNSIGNED_INT : UNSIGNED_SHORT,
                                              primitive.corners.size(),
                                              "SCALAR",
                                              {},
                                              {}});
        primitives.push_back({position, indices, materialOf(primitive.material), normal, uv});
      }
      node.mesh = meshes_.size();
      meshes_.push_back(std::move(primitives));
    }
    nodes_.push_back(node);
  }

  // The texture maps' images, found as the run found them; a material whose
  // image cannot be in the file is drawn without it, and the report says why.
  void placeTextures(bool wanted) {
    const std::vector<Material>& materials = run_.materials.materials;
    textureOf_.assign(materials.size(), std::nullopt);
    if (!wanted) {
      return;
    }
    std::map<std::string, std::size_t> imageOf;  // by path
    for (std::size_t m = 0; m < materials.size(); ++m) {
      const std::optional<TextureMap>& map = materials[m].maps[static_cast<std::size_t>(MapKind::texture)];
      if (!map || map->file.empty()) {
        continue;
      }
      const std::string about = "texture \"" + map->file + "\" of material \"" + materials[m].name + "\": ";
      if (map->path.empty()) {
        report_.textureNotes.push_back(about + (map->found == TextureFound::notLookedUp
                                                    ? "not looked for: the scene was read from no folder; left out"
                                                    : "not found in the scene's folder; left out"));
        continue;
      }
      auto known = imageOf.find(map->path);
      if (known == imageOf.end()) {
        std::optional<std::vector<std::uint8_t>> bytes = readWhole(map->path);
        if (!bytes) {
          report_.textureNotes.push_back(about + "cannot be read; left out");
          continue;
        }
        std::string_view mimeType = mimeTypeOf(*bytes);
        if (mimeType.empty()) {
          // glTF holds PNG and JPEG alone: anything else is made a PNG, where it can be.
          std::optional<std::vector<std::uint8_t>> png = pngOf(*bytes);
          if (!png) {
            report_.textureNotes.push_back(about + std::string(kindOf(*bytes)) +
                                           (convertsImages() ? ", which cannot be made a PNG; left out"
                                                             : ", which this build cannot make a PNG; left out"));
            continue;
          }
          bytes = std::move(png);
          mimeType = "image/png";
        }
        known = imageOf.emplace(map->path, images_.size()).first;
        images_.push_back({map->path, mimeType, std::move(*bytes), 0});
      }
      const GltfTextureUse use = *gltfMaterialOf(materials[m], true).texture;
      transformed_ = transformed_ || use.transformed;
      textureOf_[m] = textures_.size();
      textures_.push_back({known->second, use.wrap});
    }
  }

  void writeMaterials(JsonWriter& json) const;
  void writeNodes(JsonWriter& json) const;
  void writeMeshes(JsonWriter& json) const;
  void writeArrays(JsonWriter& json) const;

  const RunOutcome& run_;
  GlbReport& report_;
  std::vector<BufferView> views_;
  std::vector<Accessor> accessors_;
  std::vector<std::vector<MeshPrimitive>> meshes_;
  std::vector<Node> nodes_;
  std::vector<Image> images_;
  std::vector<TextureEntry> textures_;
  std::vector<std::optional<std::size_t>> textureOf_;  // by material
  std::optional<std::size_t> defaultMaterial_;
  bool transformed_ = false;  // some texture takes KHR_texture_transform
  std::uint64_t binSize_ = 0;
};

void writeMaterial(JsonWriter& json, const GltfMaterial& material, std::optional<std::size_t> texture) {
  json.next();
  json.open('{');
  writeText(json, "name", material.name);
  json.next("pbrMetallicRoughness");
  json.open('{');
  writeFloats(json, "baseColorFactor", material.baseColor);
  if (texture) {
    json.next("baseColorTexture");
    json.open('{');
    writeNumber(json, "index", static_cast<double>(*texture));
    if (material.texture->transformed) {
      json.next("extensions");
      json.open('{');
      json.next("KHR_texture_transform");
      json.open('{');
      writeFloats(json, "offset", material.texture->offset);
      writeNumber(json, "rotation", material.texture->rotation);
      writeFloats(json, "scale", material.texture->scale);
      json.close('}');
      json.close('}');
    }
    json.close('}');
  }
  writeNumber(json, "metallicFactor", material.metallic);
  writeNumber(json, "roughnessFactor", material.roughness);
  json.close('}');
  if (material.emissive != std::array<float, 3>{0, 0, 0}) {
    writeFloats(json, "emissiveFactor", material.emissive);
  }
  if (material.blend) {
    json.next("alphaMode");
    appendString(json.text, "BLEND");
  }
  writeBool(json, "doubleSided", material.doubleSided);
  json.close('}');
}

void GlbLayout::writeMaterials(JsonWriter& json) const {
  const std::vector<Material>& materials = run_.materials.materials;
  if (materials.empty() && !defaultMaterial_) {
    return;
  }
  json.next("materials");
  json.open('[');
  for (std::size_t m = 0; m < materials.size(); ++m) {
    writeMaterial(json, gltfMaterialOf(materials[m], textureOf_[m].has_value()), textureOf_[m]);
  }
  if (defaultMaterial_) {
    writeMaterial(json, defaultGltfMaterial(), std::nullopt);
  }
  json.close(']');
  if (textures_.empty()) {
    return;
  }
  json.next("textures");
  json.open('[');
  for (std::size_t t = 0; t < textures_.size(); ++t) {
    json.next();
    json.open('{');
    writeNumber(json, "sampler", static_cast<double>(t));
    writeNumber(json, "source", static_cast<double>(textures_[t].image));
    json.close('}');
  }
  json.close(']');
  json.next("samplers");
  json.open('[');
  for (const TextureEntry& texture : textures_) {
    json.next();
    json.open('{');
    writeNumber(json, "wrapS", static_cast<double>(texture.wrap));
    writeNumber(json, "wrapT", static_cast<double>(texture.wrap));
    json.close('}');
  }
  json.close(']');
  json.next("images");
  json.open('[');
  for (const Image& image : images_) {
    json.next();
    json.open('{');
    writeNumber(json, "bufferView", static_cast<double>(image.view));
    json.next("mimeType");
    appendString(json.text, image.mimeType);
    json.close('}');
  }
  json.close(']');
}

void GlbLayout::writeNodes(JsonWriter& json) const {
  json.next("scene");
  json.number(0);
  json.next("scenes");
  json.open('[');
  json.next();
  json.open('{');
  json.next("nodes");
  json.open('[');
  json.next();
  json.number(0);
  json.close(']');
  json.close('}');
  json.close(']');
  json.next("nodes");
  json.open('[');
  json.next();
  json.open('{');
  writeText(json, "name", "3DS scene, z up");
  writeFloats(json, "rotation", kUpright);
  if (!nodes_.empty()) {
    json.next("children");
    json.open('[');
    for (std::size_t n = 0; n < nodes_.size(); ++n) {
      json.next();
      json.number(static_cast<double>(n + 1));
    }
    json.close(']');
  }
  json.close('}');
  for (const Node& node : nodes_) {
    json.next();
    json.open('{');
    if (node.object->name) {
      writeText(json, "name", *node.object->name);
    }
    if (node.mesh) {
      writeNumber(json, "mesh", static_cast<double>(*node.mesh));
    }
    json.next("extras");
    json.open('{');
    writeNumber(json, "polymillObject", static_cast<double>(node.index));
    json.close('}');
    json.close('}');
  }
  json.close(']');
}

void GlbLayout::writeMeshes(JsonWriter& json) const {
  if (meshes_.empty()) {
    return;
  }
  json.next("meshes");
  json.open('[');
  for (const Node& node : nodes_) {
    if (!node.mesh) {
      continue;
    }
    json.next();
    json.open('{');
    if (node.object->name) {
      writeText(json, "name", *node.object->name);
    }
    json.next("primitives");
    json.open('[');
    for (const MeshPrimitive& primitive : meshes_[*node.mesh]) {
      json.next();
      json.open('{');
      json.next("attributes");
      json.open('{');
      writeNumber(json, "POSITION", static_cast<double>(primitive.position));
      if (primitive.normal) {
        writeNumber(json, "NORMAL", static_cast<double>(*primitive.normal));
      }
      if (primitive.uv) {
        writeNumber(json, "TEXCOORD_0", static_cast<double>(*primitive.uv));
      }
      json.close('}');
      writeNumber(json, "indices", static_cast<double>(primitive.indices));
      writeNumber(json, "material", static_cast<double>(primitive.material));
      json.close('}');
    }
    json.close(']');
    json.close('}');
  }
  json.close(']');
}

void GlbLayout::writeArrays(JsonWriter& json) const {
  if (views_.empty()) {
    return;
  }
  json.next("accessors");
  json.open('[');
  for (const Accessor& accessor : accessors_) {
    json.next();
    json.open('{');
    writeNumber(json, "bufferView", static_cast<double>(accessor.view));
    writeNumber(json, "componentType", accessor.type);
    writeNumber(json, "count", static_cast<double>(accessor.count));
    json.next("type");
    appendString(json.text, accessor.shape);
    if (accessor.min) {
      writeFloats(json, "min", *accessor.min);
      writeFloats(json, "max", *accessor.max);
    }
    json.close('}');
  }
  json.close(']');
  json.next("bufferViews");
  json.open('[');
  for (const BufferView& view : views_) {
    json.next();
    json.open('{');
    writeNumber(json, "buffer", 0);
    writeNumber(json, "byteOffset", static_cast<double>(view.offset));
    writeNumber(json, "byteLength", static_cast<double>(view.length));
    if (view.target != NO_TARGET) {
      writeNumber(json, "target", view.target);
    }
    json.close('}');
  }
  json.close(']');
  json.next("buffers");
  json.open('[');
  json.next();
  json.open('{');
  writeNumber(json, "byteLength", static_cast<double>(binSize_));
  json.close('}');
  json.close(']');
}

std::string GlbLayout::json() const {
  JsonWriter json;
  json.open('{');
  json.next("asset");
  json.open('{');
  writeText(json, "generator", std::string("polymill ") + POLYMILL_VERSION);
  writeText(json, "version", "2.0");
  json.close('}');
  if (transformed_) {
    json.next("extensionsUsed");
    json.open('[');
    json.next();
    appendString(json.text, "KHR_texture_transform");
    json.close(']');
  }
  writeNodes(json);
  writeMeshes(json);
  writeMaterials(json);
  writeArrays(json);
  json.close('}');
  return json.text;
}

}  // namespace

std::optional<std::string> writeGlb(const RunOutcome& run, bool textures, const GlbSink& sink, GlbReport& report) {
  report = {};
  const GlbLayout layout(run, textures, report);
  const std::string json = layout.json();
  const std::uint64_t jsonChunk = padded(json.size());
  const std::uint64_t binChunk = layout.binSize() == 0 ? 0 : 8 + layout.binSize();
  const std::uint64_t total = 12 + 8 + jsonChunk + binChunk;
  if (total > kLargestGlb) {
    return "the scene is too large for one GLB file (4 GiB)";
  }
  if (!sink.expect(total)) {
    return "not enough memory for the GLB";
  }
  LittleEndianOut out(sink);
  out.u32(kGlbMagic);
  out.u32(2);
  out.u32(static_cast<std::uint32_t>(total));
  out.u32(static_cast<std::uint32_t>(jsonChunk));
  out.u32(kJsonChunk);
  out.raw({reinterpret_cast<const std::uint8_t*>(json.data()), json.size()});
  out.padTo4(' ');
  if (binChunk > 0) {
    out.u32(static_cast<std::uint32_t>(layout.binSize()));
    out.u32(kBinChunk);
    layout.writeBin(out);
  }
  if (!out.finish()) {
    return "the GLB could not be written";
  }
  if (out.written() != total) {
    return "the scene changed between the GLB's two passes";
  }
  return std::nullopt;
}

}  // namespace polymill
