/*
 * Plans the glTF scene that a GLB holds and writes its JSON. Each object handed to place, in file
 * order, adds a node. An object with primitives also adds a mesh, whose position, normal, UV and
 * index arrays get accessors and buffer views; placeImages adds a view for each embedded image.
 * view hands out offsets into the one binary buffer in call order, each padded to 4 bytes, so the
 * binary's bytes must follow in that same order. json renders all this state, and jsonBound caps
 * that text's length from the run's counts alone.
 */
#include "gltf/glb_layout.h"

#include <algorithm>

#include "gltf/gltf_material.h"
#include "output/json_writer.h"

namespace polymill {

namespace {

// A quarter turn about x, which stands 3DS's z-up scene up in glTF's y-up space.
constexpr std::array<float, 4> kUpright = {-0.70710678F, 0, 0, 0.70710678F};

// Rounds up to a multiple of 4, the alignment glTF asks of buffer data: 5 gives 8, 8 stays 8, 0
// stays 0.
std::uint64_t padded(std::uint64_t bytes) { return (bytes + 3) / 4 * 4; }

// The texture index is passed apart from the material. When it is given, material.texture is read
// for its transform, so the material must have been made with its texture.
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
  // Black is glTF's default emissive, so leaving it out changes nothing.
  if (material.emissive != std::array<float, 3>{0, 0, 0}) {
    writeFloats(json, "emissiveFactor", material.emissive);
  }
  // Without alphaMode a glTF material is opaque, so only blending needs saying.
  if (material.blend) {
    json.next("alphaMode");
    appendString(json.text, "BLEND");
  }
  writeBool(json, "doubleSided", material.doubleSided);
  json.close('}');
}

}  // namespace

// Material m is written at index m, so the faces' material numbers carry over unchanged. The
// default material, when placing needed one, comes last at index materials.size(), as materialOf
// gave it out.
void GlbLayout::writeMaterials(JsonWriter& json) const {
  const std::vector<Material>& materials = run_.materials.materials;
  if (materials.empty() && !defaultMaterial_) {
    return;
  }
  json.next("materials");
  json.open('[');
  for (std::size_t m = 0; m < materials.size(); ++m) {
    writeMaterial(json, gltfMaterialOf(materials[m], textures_.textureOf[m].has_value()), textures_.textureOf[m]);
  }
  if (defaultMaterial_) {
    writeMaterial(json, defaultGltfMaterial(), std::nullopt);
  }
  json.close(']');
  if (textures_.textures.empty()) {
    return;
  }
  json.next("textures");
  json.open('[');
  for (std::size_t t = 0; t < textures_.textures.size(); ++t) {
    json.next();
    json.open('{');
    // One sampler per texture, at the same index, so each texture keeps its own wrap.
    writeNumber(json, "sampler", static_cast<double>(t));
    writeNumber(json, "source", static_cast<double>(textures_.textures[t].image));
    json.close('}');
  }
  json.close(']');
  json.next("samplers");
  json.open('[');
  for (const EmbeddedTextures::Texture& texture : textures_.textures) {
    json.next();
    json.open('{');
    writeNumber(json, "wrapS", static_cast<double>(texture.wrap));
    writeNumber(json, "wrapT", static_cast<double>(texture.wrap));
    json.close('}');
  }
  json.close(']');
  json.next("images");
  json.open('[');
  for (std::size_t i = 0; i < textures_.images.size(); ++i) {
    const EmbeddedTextures::Image& image = textures_.images[i];
    json.next();
    json.open('{');
    // imageViews_[i] is the view of images[i], so placeImages must have run before json is called.
    writeNumber(json, "bufferView", static_cast<double>(imageViews_[i]));
    json.next("mimeType");
    appendString(json.text, image.mimeType);
    json.close('}');
  }
  json.close(']');
}

// Node 0 is the root that stands the scene up, and the scene holds only it. Object nodes follow it
// as 1 to n, so nodes_[n] is node n + 1 and is listed among the root's children.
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
    if (const Object& object = run_.objects[node.index]; object.name) {
      writeText(json, "name", *object.name);
    }
    if (node.mesh) {
      writeNumber(json, "mesh", static_cast<double>(*node.mesh));
    }
    json.next("extras");
    json.open('{');
    // The object's index in the run's list, kept so that a reader can match the node to its
    // object.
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
  // Walks the nodes rather than meshes_: place numbered meshes in node order, so this emits them
  // in index order. All primitives of an object share its position, normal and UV accessors; only
  // their indices and material differ.
  for (const Node& node : nodes_) {
    if (!node.mesh) {
      continue;
    }
    json.next();
    json.open('{');
    if (const Object& object = run_.objects[node.index]; object.name) {
      writeText(json, "name", *object.name);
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
    // Only position accessors carry bounds, which glTF requires for POSITION; max is set together
    // with min.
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
    // Image views have no target: they are not vertex or index arrays.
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
  // binSize_ includes the padding after the last view.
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
  // extensionsUsed is listed only when some texture carries KHR_texture_transform.
  if (textures_.transformed) {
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

GlbLayout::GlbLayout(const RunOutcome& run, EmbeddedTextures textures) : run_(run), textures_(std::move(textures)) {}

// The view starts where the buffer ends and records its unpadded length, while the buffer grows by
// the padded one. Views of 6 and then 12 bytes sit at offsets 0 and 8, leaving binSize_ at 20.
std::size_t GlbLayout::view(std::uint64_t bytes, Target target) {
  views_.push_back({binSize_, bytes, target});
  binSize_ += padded(bytes);
  return views_.size() - 1;
}

std::size_t GlbLayout::floatArray(std::size_t count, std::size_t per, std::string_view shape) {
  // Four bytes per float: 100 vertices of VEC3 take 1200 bytes.
  accessors_.push_back({view(count * per * 4, ARRAY_BUFFER), FLOAT, count, shape, {}, {}});
  return accessors_.size() - 1;
}

std::size_t GlbLayout::positions(const ObjectGeometry& geometry) {
  const std::size_t made = floatArray(geometry.vertices, 3, "VEC3");
  accessors_[made].min = geometry.min;
  accessors_[made].max = geometry.max;
  return made;
}

// Faces without a material are drawn with one of their own, after the scene's.
std::size_t GlbLayout::materialOf(std::int32_t material) {
  // A non-negative number is already the material's index among the scene's.
  if (material >= 0) {
    return static_cast<std::size_t>(material);
  }
  // The first face without a material fixes the default's index, and later ones reuse it. With 5
  // scene materials, every such face draws material 5.
  if (!defaultMaterial_) {
    defaultMaterial_ = run_.materials.materials.size();
  }
  return *defaultMaterial_;
}

void GlbLayout::place(std::size_t index, const ObjectGeometry& geometry) {
  // Every object gets a node even when it has nothing to draw, so node n + 1 always stands for
  // object n.
  Node node{index, std::nullopt};
  if (!geometry.primitives.empty()) {
    const std::size_t position = positions(geometry);
    std::optional<std::size_t> normal;
    std::optional<std::size_t> uv;
    if (geometry.normals) {
      normal = floatArray(geometry.vertices, 3, "VEC3");
    }
    if (geometry.uvs) {
      uv = floatArray(geometry.vertices, 2, "VEC2");
    }
    // Indices take 4 bytes when the object's vertices need them, else 2. With 2 bytes, a primitive
    // of 3 corners takes 6 bytes, and its view is padded to 8.
    const bool wide = geometry.wideIndices();
    std::vector<MeshPrimitive> primitives;
    for (const Primitive& primitive : geometry.primitives) {
      const std::size_t bytes = primitive.corners.size() * (wide ? 4 : 2);
      // Views are made as positions, normals, UVs and then each primitive's indices, which is the
      // order this object's arrays must take in the binary.
      accessors_.push_back({view(bytes, ELEMENT_ARRAY_BUFFER),
                            wide ? UNSIGNED_INT : UNSIGNED_SHORT,
                            primitive.corners.size(),
                            "SCALAR",
                            {},
                            {}});
      primitives.push_back({position, accessors_.size() - 1, materialOf(primitive.material), normal, uv});
    }
    node.mesh = meshes_.size();
    meshes_.push_back(std::move(primitives));
  }
  nodes_.push_back(node);
}

void GlbLayout::placeImages() {
  for (const EmbeddedTextures::Image& image : textures_.images) {
    // Views are made in the images' order, so imageViews_[i] belongs to images[i].
    imageViews_.push_back(view(image.bytes.size(), NO_TARGET));
  }
}

// An over-estimate rather than an exact length: it lets the JSON's size be known from the counts
// before any text is made.
std::uint64_t GlbLayout::jsonBound() const {
  // The most each part's text can take, at its depth, with every number at
  // its longest; a name's bytes at most 6 characters each (\u00XX).
  constexpr std::uint64_t kFixed = 2048;
  constexpr std::uint64_t kMaterial = 1024;
  constexpr std::uint64_t kImage = 512;      // an image, a texture and a sampler
  constexpr std::uint64_t kObject = 2048;    // a node, a mesh, its attributes' accessors and views
  constexpr std::uint64_t kPrimitive = 768;  // a primitive, its indices' accessor and view
  constexpr std::uint64_t kNameByte = 6;
  const SceneMaterials& scene = run_.materials;
  // Room for the default material is always counted, whether or not any face needs it.
  std::uint64_t bound = kFixed + kMaterial;  // the default material
  for (const Material& material : scene.materials) {
    bound += kMaterial + kNameByte * material.name.size();
  }
  bound += kImage * (textures_.images.size() + textures_.textures.size());
  for (std::size_t o = 0; o < run_.objects.size(); ++o) {
    const Object& object = run_.objects[o];
    // Its primitives are the materials its faces use, at most.
    const std::size_t uses = o + 1 < scene.firstUse.size() ? scene.firstUse[o + 1] - scene.firstUse[o] : 0;
    // An object's name appears in both its node and its mesh, hence twice. Every object counts at
    // least one primitive, even when firstUse does not cover it. For one unnamed object using one
    // material, with one 4-byte-named material and no images, the bound is 2048 + 1024 + 1048 +
    // 2048 + 768 = 6936.
    bound +=
        kObject + 2 * kNameByte * (object.name ? object.name->size() : 0) + kPrimitive * std::max<std::size_t>(1, uses);
  }
  // GLB chunks are 4-byte aligned, so the bound is padded to match.
  return padded(bound);
}

}  // namespace polymill
