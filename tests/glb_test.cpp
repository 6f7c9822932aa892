/*
 * Checks how polymill turns a scene into glTF. GeometryMaker builds one object's vertex arrays and
 * primitives: it splits or keeps vertices by smoothing group, orders primitives by material and
 * leaves out faces it cannot draw. decode reads those arrays back little-endian. gltfMaterialOf
 * translates a scene material, and pngOf converts images glTF cannot hold. The remaining tests run
 * whole requests through the public C interface into a writer callback or a file, checking the GLB
 * layout, failing and cancelled runs, 32-bit indices and how a GLB file takes its name.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "chunk/chunk_kinds.h"
#include "gltf/glb_file.h"
#include "gltf/gltf_material.h"
#include "gltf/image_conversion.h"
#include "gltf/object_geometry.h"
#include "input/little_endian.h"
#include "polymill/polymill.h"
#include "test_support.h"

namespace polymill::test {
namespace {

// Carries the bits rather than the value, so NaN payloads and negative zero reach the records
// unchanged.
FloatBits bitsOf(float value) { return {std::bit_cast<std::uint32_t>(value)}; }

// An object's records, as the scene gives them.
struct Records {
  std::vector<Vertex> vertices;
  std::vector<Face> faces;
  std::vector<MapCoord> mapping;

  // Groups the flat lists by three, three and two. A trailing partial group is dropped, and each
  // face's fourth value is 0.
  Records(const std::vector<float>& v, const std::vector<std::uint16_t>& f, const std::vector<float>& m) {
    for (std::size_t i = 0; i + 2 < v.size(); i += 3) {
      vertices.push_back({bitsOf(v[i]), bitsOf(v[i + 1]), bitsOf(v[i + 2])});
    }
    for (std::size_t i = 0; i + 2 < f.size(); i += 3) {
      faces.push_back({f[i], f[i + 1], f[i + 2], 0});
    }
    for (std::size_t i = 0; i + 1 < m.size(); i += 2) {
      mapping.push_back({bitsOf(m[i]), bitsOf(m[i + 1])});
    }
  }
};

// One object's input, then what its geometry must show. That is the vertex count after any
// splitting, whether normals and mapping are written, each primitive's material in order, and how
// many faces are left out.
struct ObjectCase {
  const char* name;
  std::vector<float> vertices;
  std::vector<std::uint16_t> faces;  // a b c
  std::vector<float> mapping;
  std::vector<std::int32_t> materials;
  std::vector<std::uint32_t> smoothing;
  // Expected:
  std::size_t vertexCount;
  bool normals;
  bool uvs;
  std::vector<std::int32_t> primitiveMaterials;
  std::uint64_t facesLeftOut;
};

// A geometry's arrays read back, little-endian: positions, then normals and
// mapping where it has them, then each primitive's indices, padded to 4 bytes.
struct Decoded {
  std::vector<float> positions, normals, uvs;
  std::vector<std::vector<std::uint32_t>> indices;
  bool whole = false;  // the arrays end where the last primitive's indices do
};
Decoded decode(const ObjectGeometry& geometry) {
  Decoded decoded;
  std::size_t at = 0;
  const auto take = [&](std::vector<float>& into, std::size_t count) {
    // Stops at the end of the arrays, so a short buffer shows up as short vectors rather than a
    // read past its end.
    for (std::size_t i = 0; i < count && at + 4 <= geometry.arrays.size(); ++i, at += 4) {
      into.push_back(std::bit_cast<float>(loadU32(&geometry.arrays[at])));
    }
  };
  take(decoded.positions, 3 * geometry.vertices);
  // Normals and mapping are read only where the geometry's flags say they were written, one entry
  // per vertex.
  take(decoded.normals, geometry.normals ? 3 * geometry.vertices : 0);
  take(decoded.uvs, geometry.uvs ? 2 * geometry.vertices : 0);
  // Index width follows wideIndices: 4 bytes each, otherwise 2.
  const std::size_t width = geometry.wideIndices() ? 4 : 2;
  for (const Primitive& primitive : geometry.primitives) {
    decoded.indices.emplace_back();
    for (std::size_t i = 0; i < primitive.corners.size() && at + width <= geometry.arrays.size(); ++i, at += width) {
      decoded.indices.back().push_back(width == 4 ? loadU32(&geometry.arrays[at]) : loadU16(&geometry.arrays[at]));
    }
    // Rounds up to a multiple of 4: 3 corners of 2 bytes end at offset 6, so the next primitive's
    // indices start at 8.
    at = (at + 3) / 4 * 4;
  }
  // True only when the arrays hold no more and no fewer bytes than were read.
  decoded.whole = at == geometry.arrays.size();
  return decoded;
}

// Made by one maker into one geometry, case after case, as a scene's objects
// are: nothing of one may show in the next.
const ObjectGeometry& geometryOfCase(const ObjectCase& c, GeometryMaker& maker, ObjectGeometry& into) {
  const Records records(c.vertices, c.faces, c.mapping);
  // make fills `into`. One maker and one geometry are reused across every case, so state left over
  // from the previous case would show in the next.
  maker.make({records.vertices, records.faces, records.mapping, c.materials, c.smoothing}, into);
  return into;
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();
// Vertices 0 to 3 around a unit square in the plane z = 0.
const std::vector<float> kSquare = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};  // two faces share the edge 0-2
// Vertex 3 is lifted to z = 1, so the two faces lie in different planes and have different
// normals.
const std::vector<float> kFolded = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 1};  // the same, bent along it
// Two faces sharing vertices 0 and 2.
const std::vector<std::uint16_t> kTwoFaces = {0, 1, 2, 0, 2, 3};

TEST(GlbGeometry, VerticesAreKeptOrSplitAsTheFacesAreShaded) {
  // With groups 1 and 2, vertices 0 and 2 serve faces of two groups and each gets a copy: 4 + 2 =
  // 6. Index 9 lies past the 4 vertices, and the NaN is at vertex 3; each leaves out the one face
  // using it. The flat square splits nothing because both faces' normals agree.
  const ObjectCase cases[] = {
      {"no smoothing: the object's own vertices", kSquare, kTwoFaces, {}, {}, {}, 4, false, false, {-1}, 0},
      {"one group: the shared edge stays shared", kFolded, kTwoFaces, {}, {}, {1, 1}, 4, true, false, {-1}, 0},
      {"no group shared: the edge splits", kFolded, kTwoFaces, {}, {}, {1, 2}, 6, true, false, {-1}, 0},
      {"group 0 is flat", kFolded, kTwoFaces, {}, {}, {0, 0}, 6, true, false, {-1}, 0},
      {"a face past the vertices", kSquare, {0, 1, 2, 0, 2, 9}, {}, {}, {}, 4, false, false, {-1}, 1},
      {"a face at a place that is not finite",
       {0, 0, 0, 1, 0, 0, 1, 1, 0, kNaN, 1, 0},
       kTwoFaces,
       {},
       {},
       {},
       4,
       false,
       false,
       {-1},
       1},
      {"materials in ascending order, none first", kSquare, kTwoFaces, {}, {3, -1}, {}, 4, false, false, {-1, 3}, 0},
      {"mapping for every vertex", kSquare, kTwoFaces, {0, 0, 1, 0, 1, 1, 0, 1}, {}, {}, 4, false, true, {-1}, 0},
      {"mapping short of the vertices: none", kSquare, kTwoFaces, {0, 0, 1, 0}, {}, {}, 4, false, false, {-1}, 0},
      {"a flat square shades alike: nothing splits", kSquare, kTwoFaces, {}, {}, {1, 2}, 4, true, false, {-1}, 0},
      {"every face left out: nothing to draw", kSquare, {5, 6, 7}, {}, {}, {}, 4, false, false, {}, 1},
  };
  // Declared outside the loop on purpose, so every case reuses them.
  GeometryMaker maker;
  ObjectGeometry made;
  for (const ObjectCase& c : cases) {
    const ObjectGeometry& geometry = geometryOfCase(c, maker, made);
    SCOPED_TRACE(c.name);
    const Decoded arrays = decode(geometry);
    // An object with no primitives writes no arrays at all, so every count expected of it is 0.
    const bool drawn = !geometry.primitives.empty();
    EXPECT_EQ(arrays.positions.size(), drawn ? 3 * c.vertexCount : 0);
    EXPECT_EQ(arrays.normals.size(), drawn && c.normals ? 3 * c.vertexCount : 0);
    EXPECT_EQ(arrays.uvs.size(), drawn && c.uvs ? 2 * c.vertexCount : 0);
    std::vector<std::int32_t> materials;
    std::size_t corners = 0;
    for (std::size_t p = 0; p < geometry.primitives.size(); ++p) {
      materials.push_back(geometry.primitives[p].material);
      corners += geometry.primitives[p].corners.size();
      // The decoded indices must match each primitive's corner list.
      EXPECT_EQ(arrays.indices[p], geometry.primitives[p].corners);
    }
    EXPECT_TRUE(arrays.whole);
    // Three corners per face kept: where one face is left out, 6 - 3 = 3.
    EXPECT_EQ(corners, c.faces.size() - 3 * c.facesLeftOut);
    EXPECT_EQ(materials, c.primitiveMaterials);
    EXPECT_EQ(geometry.facesLeftOut, c.facesLeftOut);
    // Every position written must be finite, including in the case whose vertex 3 is NaN.
    for (const float value : arrays.positions) {
      EXPECT_TRUE(std::isfinite(value));
    }
    for (std::size_t n = 0; n < arrays.normals.size(); n += 3) {
      const float* normal = &arrays.normals[n];
      // Each normal must be of unit length.
      EXPECT_NEAR(std::hypot(normal[0], normal[1], normal[2]), 1.0F, 1e-5F);
    }
  }
}

TEST(GlbGeometry, EachCornerDrawsTheScenesPlaceAndMappingExactly) {
  // A fraction, a negative value and a tiny value, so any rounding along the way shows in a
  // bit-for-bit comparison.
  const std::vector<float> vertices = {0.1F, -2.5F, 3e-7F, 1, 0, 0, 1, 1, 0, 0, 1, 0};
  const std::vector<float> mapping = {0.25F, 0.75F, 1, 0, 1, 1, -3.5F, 2};
  // Once unsplit and once with each face in a group of its own, where the split copies must still
  // carry the scene's bits.
  for (const std::vector<std::uint32_t>& smoothing : {std::vector<std::uint32_t>{}, {1, 2}}) {
    const Records records(vertices, kTwoFaces, mapping);
    ObjectGeometry geometry;
    GeometryMaker().make({records.vertices, records.faces, records.mapping, {}, smoothing}, geometry);
    ASSERT_EQ(geometry.primitives.size(), 1U);
    const std::vector<std::uint32_t>& corners = geometry.primitives[0].corners;
    ASSERT_EQ(corners.size(), kTwoFaces.size());
    const Decoded arrays = decode(geometry);
    for (std::size_t i = 0; i < corners.size(); ++i) {
      // Corner i draws the scene vertex the face list names at i; `to` is where the geometry put
      // it.
      const std::size_t from = kTwoFaces[i];
      const std::size_t to = corners[i];
      for (std::size_t axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(std::bit_cast<std::uint32_t>(arrays.positions[3 * to + axis]),
                  std::bit_cast<std::uint32_t>(vertices[3 * from + axis]));
      }
      EXPECT_EQ(std::bit_cast<std::uint32_t>(arrays.uvs[2 * to]), std::bit_cast<std::uint32_t>(mapping[2 * from]));
      // The first corner's v of 0.75 becomes 1 - 0.75 = 0.25. u is compared bit for bit, v by
      // value, since v is computed.
      EXPECT_EQ(arrays.uvs[2 * to + 1], 1.0F - mapping[2 * from + 1]);  // glTF's v runs down
    }
  }
}

TEST(GltfMaterials, EachPropertyFollowsItsStatedRule) {
  // A material with diffuse (1, 0.5, 0) and only its texture map set.
  const auto withTexture = [](float amount, std::uint16_t tiling, float uScale, float rotation) {
    Material material;
    material.diffuse = {1, 0.5F, 0};
    TextureMap map;
    map.amount = amount;
    map.tiling = tiling;
    map.uScale = uScale;
    map.rotation = rotation;
    material.maps[static_cast<std::size_t>(MapKind::texture)] = map;
    return material;
  };
  const float halfLinear = 0.214041F;  // sRGB 0.5
  struct Case {
    const char* name;
    Material material;
    bool textured;
    std::array<float, 4> baseColor;
    Wrap wrap;
    bool transformed;
  };
  // Half a texture gives half white plus half the linear diffuse per channel: 0.5 + 0.5 × 1 = 1,
  // then 0.5 + 0.5 × 0.214041, then 0.5 + 0 = 0.5. Tiling 0x10 clamps and 0x2 mirrors; a u scale
  // of 2 or a rotation of 90 sets transformed.
  const Case cases[] = {
      {"diffuse as sRGB, made linear", withTexture(1, 0, 1, 0), false, {1, halfLinear, 0, 1}, Wrap::repeat, false},
      {"a full texture alone", withTexture(1, 0, 1, 0), true, {1, 1, 1, 1}, Wrap::repeat, false},
      {"half a texture over half the diffuse",
       withTexture(0.5F, 0, 1, 0),
       true,
       {1, 0.5F + 0.5F * halfLinear, 0.5F, 1},
       Wrap::repeat,
       false},
      {"no tiling clamps", withTexture(1, 0x10, 1, 0), true, {1, 1, 1, 1}, Wrap::clampToEdge, false},
      {"mirror tiling mirrors", withTexture(1, 0x2, 1, 0), true, {1, 1, 1, 1}, Wrap::mirroredRepeat, false},
      {"a scale transforms", withTexture(1, 0, 2, 0), true, {1, 1, 1, 1}, Wrap::repeat, true},
      {"a rotation transforms", withTexture(1, 0, 1, 90), true, {1, 1, 1, 1}, Wrap::repeat, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The second argument says whether the texture is used. Without it, the base colour is the
    // linear diffuse and no texture is given.
    const GltfMaterial gltf = gltfMaterialOf(c.material, c.textured);
    for (std::size_t channel = 0; channel < 4; ++channel) {
      EXPECT_NEAR(gltf.baseColor[channel], c.baseColor[channel], 1e-5F) << channel;
    }
    ASSERT_EQ(gltf.texture.has_value(), c.textured);
    if (c.textured) {
      EXPECT_EQ(gltf.texture->wrap, c.wrap);
      EXPECT_EQ(gltf.texture->transformed, c.transformed);
    }
  }
  Material glassy;
  glassy.transparency = 0.25F;
  glassy.shininess = 0.75F;
  glassy.selfIllumination = 1;
  glassy.twoSided = true;
  const GltfMaterial gltf = gltfMaterialOf(glassy, false);
  // Alpha is 1 - transparency, here 1 - 0.25 = 0.75, and any transparency makes the material
  // blend.
  EXPECT_FLOAT_EQ(gltf.baseColor[3], 0.75F);
  EXPECT_TRUE(gltf.blend);
  // Roughness is 1 - shininess: 1 - 0.75 = 0.25.
  EXPECT_FLOAT_EQ(gltf.roughness, 0.25F);
  EXPECT_EQ(gltf.metallic, 0);
  // Full self-illumination makes the emissive colour equal the base colour.
  EXPECT_FLOAT_EQ(gltf.emissive[0], gltf.baseColor[0]);
  EXPECT_TRUE(gltf.doubleSided);
  // A default material has no transparency and does not blend.
  EXPECT_FALSE(gltfMaterialOf(Material{}, false).blend);
}

// Images of 2 x 2 pixels in the formats glTF cannot hold, built byte by byte.
Bytes bmp2x2() {  // 24 bits, rows bottom up, each padded to 4 bytes
  // Two pixels of 3 bytes make a 6-byte row, padded to 8; two rows make 16 bytes.
  const Bytes pixels = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};
  // 54 is the 14-byte file header (2 + 4 + 4 + 4) plus the 40-byte info header whose size field
  // comes next.
  return cat({{'B', 'M'},
              u32(54 + static_cast<std::uint32_t>(pixels.size())),
              u32(0),
              u32(54),
              u32(40),
              u32(2),
              u32(2),
              u16(1),
              u16(24),
              u32(0),
              u32(static_cast<std::uint32_t>(pixels.size())),
              u32(2835),
              u32(2835),
              u32(0),
              u32(0),
              pixels});
}
Bytes tga2x2() {  // uncompressed true colour, BGR
  // An 18-byte header: 3 + 5 bytes, four 2-byte fields and 2 more, then 12 bytes of pixels.
  return cat({{0, 0, 2},
              Bytes(5, 0),
              u16(0),
              u16(0),
              u16(2),
              u16(2),
              {24, 0},
              {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255}});
}
Bytes gif1x1() {  // a red pixel
  return {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 255, 0, 0, 0,  0,
          0,   ',', 0,   0,   0,   0,   1, 0, 1, 0, 0,    2, 2, 'D', 1, 0, ';'};
}

TEST(GlbTextures, ImagesGltfCannotHoldBecomePngsOfTheirSize) {
  // convertsImages reports whether this build can convert images; without it no case here could
  // pass.
  if (!convertsImages()) {
    GTEST_SKIP() << "this build has no stb (libstb-dev) to convert images with";
  }
  struct Case {
    const char* name;
    Bytes image;
    std::uint32_t width, height;
  };
  const Case cases[] = {{"BMP", bmp2x2(), 2, 2}, {"TGA", tga2x2(), 2, 2}, {"GIF", gif1x1(), 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<std::vector<std::uint8_t>> png = pngOf(c.image);
    ASSERT_TRUE(png.has_value());
    ASSERT_GT(png->size(), 24U);
    // The 8-byte PNG signature.
    EXPECT_EQ(Bytes(png->begin(), png->begin() + 8), (Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
    const auto bigEndian32 = [&](std::size_t at) {
      return std::uint32_t{(*png)[at]} << 24 | std::uint32_t{(*png)[at + 1]} << 16 |
             std::uint32_t{(*png)[at + 2]} << 8 | (*png)[at + 3];
    };
    // The IHDR chunk follows the signature: 8 + 4 length bytes + 4 type bytes puts the width at 16
    // and the height at 20, both big-endian as PNG stores them.
    EXPECT_EQ(bigEndian32(16), c.width);
    EXPECT_EQ(bigEndian32(20), c.height);
  }
  // A BMP and a GIF cut after their first bytes, no bytes at all, and 100 bytes of 0xFF must each
  // yield no PNG.
  for (const Bytes& broken : {Bytes{'B', 'M', 1, 2}, Bytes{'G', 'I', 'F', '8'}, Bytes{}, Bytes(100, 0xFF)}) {
    EXPECT_FALSE(pngOf(broken).has_value());
  }
}

// Vertex i sits at (i % 2, i / 2, 0): 0 at (0, 0), 1 at (1, 0), 2 at (0, 1), 3 at (1, 1).
// afterFaces lands inside the face list, after its entries.
Bytes squareScene(std::initializer_list<Bytes> afterFaces, std::uint16_t vertices = 4) {
  Bytes places;
  for (std::uint16_t i = 0; i < vertices; ++i) {
    places = cat({places, f32(static_cast<float>(i % 2)), f32(static_cast<float>(i / 2)), f32(0)});
  }
  return chunk(
      MAIN,
      {chunk(EDIT3DS, {chunk(OBJECT, {cstr("square"),
                                      chunk(OBJECT_MESH,
                                            {chunk(MESH_VERTEX_LIST, {u16(vertices), places}),
                                             chunk(MESH_FACE_LIST, {u16(2), faceEntries({{0, 1, 2, 0}, {0, 2, 3, 0}}),
                                                                    cat(afterFaces)})})})})});
}

// A run whose output is the scene's GLB, through a writer; `failAt`: the
// writer fails once it has been given that many bytes.
struct GlbRunResult {
  int status;
  std::string message;
  std::vector<std::uint8_t> glb;
};

GlbRunResult glbOf(const Bytes& scene, std::size_t failAt = SIZE_MAX) {
  struct Sink {
    std::vector<std::uint8_t> bytes;
    std::size_t failAt;
  } sink{{}, failAt};
  const Request request = newRequest();
  EXPECT_EQ(polymill_request_set_scene_bytes(request.get(), scene.data(), scene.size()), 0);
  EXPECT_EQ(polymill_request_set_output_glb_writer(
                request.get(),
                [](void* context, const std::uint8_t* bytes, std::size_t size) {
                  auto& into = *static_cast<Sink*>(context);
                  // Refuses any block that would take the total past failAt and keeps nothing of
                  // it. With 100, the first block that would cross 100 bytes fails.
                  if (into.bytes.size() + size > into.failAt) {
                    return 1;
                  }
                  into.bytes.insert(into.bytes.end(), bytes, bytes + size);
                  return 0;
                },
                &sink, 0),
            0);
  const Result result = runRequest(request);
  std::size_t size = 0;
  const char* message = polymill_result_message(result.get(), &size);
  // With a GLB writer set, the vertex output file is not made.
  EXPECT_EQ(polymill_result_file_made(result.get(), POLYMILL_VERTICES), 0);  // the files served the GLB alone
  return {polymill_result_status(result.get()), std::string(message, size), std::move(sink.bytes)};
}

TEST(Glb, TheFileIsAGlbWhoseChunksAddUp) {
  const GlbRunResult run = glbOf(squareScene({}));
  ASSERT_EQ(run.status, 0) << run.message;
  const std::vector<std::uint8_t>& glb = run.glb;
  ASSERT_GE(glb.size(), 28U);
  // A 12-byte header of magic, version and total length; the JSON chunk's header follows at 12.
  EXPECT_EQ(loadU32(&glb[0]), 0x46546C67U);  // "glTF"
  EXPECT_EQ(loadU32(&glb[4]), 2U);
  EXPECT_EQ(loadU32(&glb[8]), glb.size());
  const std::uint32_t jsonSize = loadU32(&glb[12]);
  EXPECT_EQ(jsonSize % 4, 0U);
  EXPECT_EQ(loadU32(&glb[16]), 0x4E4F534AU);  // "JSON"
  // The JSON starts at 20: 12 bytes of header plus its own 8-byte chunk header.
  const std::string json(glb.begin() + 20, glb.begin() + 20 + jsonSize);
  const std::size_t bin = 20 + jsonSize;
  ASSERT_LE(bin + 8, glb.size());
  EXPECT_EQ(loadU32(&glb[bin + 4]), 0x004E4942U);  // "BIN"
  // The BIN chunk's length plus its 8-byte header must end exactly at the end of the file.
  EXPECT_EQ(bin + 8 + loadU32(&glb[bin]), glb.size());
  // The buffer's byteLength in the JSON must match the BIN chunk's length.
  EXPECT_NE(json.find("\"byteLength\": " + std::to_string(loadU32(&glb[bin]))), std::string::npos);
  EXPECT_NE(json.find("\"name\": \"square\""), std::string::npos);
  EXPECT_NE(json.find("\"polymillObject\": 0"), std::string::npos);
  EXPECT_NE(json.find(std::string("\"generator\": \"polymill ") + polymill_version()), std::string::npos);
  // The first array is the square's positions, little-endian whatever the host.
  EXPECT_EQ(loadU32(&glb[bin + 8 + 12]), std::bit_cast<std::uint32_t>(1.0F));
}

TEST(Glb, ARefusedSceneOrAFailedWriterFailsTheRun) {
  // Three bytes are no scene: the run fails and the writer receives nothing.
  const GlbRunResult refused = glbOf({1, 2, 3});
  EXPECT_EQ(refused.status, -1);
  EXPECT_TRUE(refused.glb.empty());
  // The writer fails once its total would pass 100 bytes, and the run reports the failed write.
  const GlbRunResult cut = glbOf(squareScene({}), 100);
  EXPECT_EQ(cut.status, -1);
  EXPECT_EQ(cut.message, "the GLB could not be written\n");
}

// A run cancelled while its GLB is written ends as every cancelled run does,
// however far the GLB had come: here its writer cancels it at its first bytes,
// before the objects are read again to be written.
TEST(Glb, ACancelledRunEndsWithTheCancelledMessage) {
  // Counts the calls, so the test can show the writer was reached.
  struct Cancelling {
    polymill_cancel* cancel;
    std::size_t calls = 0;
  } writer{polymill_cancel_new()};
  const Bytes scene = squareScene({});
  const Request request = newRequest();
  EXPECT_EQ(polymill_request_set_scene_bytes(request.get(), scene.data(), scene.size()), 0);
  EXPECT_EQ(polymill_request_set_cancel(request.get(), writer.cancel), 0);
  EXPECT_EQ(polymill_request_set_output_glb_writer(
                request.get(),
                [](void* context, const std::uint8_t*, std::size_t) {
                  auto& cancelling = *static_cast<Cancelling*>(context);
                  // Each call triggers the cancel, yet the write itself succeeds, so the failure
                  // comes from the cancellation alone.
                  polymill_cancel_trigger(cancelling.cancel);
                  ++cancelling.calls;
                  return 0;
                },
                &writer, POLYMILL_GLB_NO_TEXTURES),
            0);
  const Result result = runRequest(request);
  std::size_t size = 0;
  const char* message = polymill_result_message(result.get(), &size);
  EXPECT_EQ(polymill_result_status(result.get()), -1);
  EXPECT_EQ(std::string(message, size), "Conversion cancelled\n");
  EXPECT_GE(writer.calls, 1U);
  polymill_cancel_free(writer.cancel);
}

TEST(Glb, ManySplitVerticesTakeWideIndices) {
  // A strip over a bumpy sheet, each face in a group none of its neighbours
  // has: each corner is a vertex of its own, more than 16 bits can number.
  constexpr std::uint16_t kFaces = 22000;
  // A strip: face k uses vertices k, k + 1 and k + 2, so 22000 faces need 22002 vertices.
  constexpr std::uint16_t kVertices = kFaces + 2;
  Bytes places, faces, smoothing;
  for (std::uint16_t i = 0; i < kVertices; ++i) {
    // Places vary on every axis, so neighbouring faces are not coplanar; on a flat sheet shading
    // would split nothing.
    places = cat({places, f32(static_cast<float>(i % 100)), f32(static_cast<float>(i * i * 3 % 5)),
                  f32(static_cast<float>(i * 7 % 11))});
  }
  for (std::uint16_t face = 0; face < kFaces; ++face) {
    faces = cat({faces, u16(face), u16(static_cast<std::uint16_t>(face + 1)), u16(static_cast<std::uint16_t>(face + 2)),
                 u16(0)});
    // Face k is in group 1 << (k % 32). Neighbours have different bits, and faces sharing a bit
    // lie 32 apart and share no vertex. So each of the 3 × 22000 = 66000 corners is a vertex of
    // its own, past 65535.
    smoothing = cat({smoothing, u32(1U << (face % 32))});
  }
  const Bytes scene = chunk(
      MAIN,
      {chunk(EDIT3DS, {chunk(OBJECT, {cstr("strip"),
                                      chunk(OBJECT_MESH, {chunk(MESH_VERTEX_LIST, {u16(kVertices), places}),
                                                          chunk(MESH_FACE_LIST, {u16(kFaces), faces,
                                                                                 chunk(0x4150, {smoothing})})})})})});
  const GlbRunResult run = glbOf(scene);
  ASSERT_EQ(run.status, 0) << run.message;
  const std::string json(run.glb.begin() + 20, run.glb.begin() + 20 + loadU32(&run.glb[12]));
  EXPECT_NE(json.find("\"componentType\": 5125"), std::string::npos);  // unsigned 32 bits
  // No 16-bit index accessor may appear either.
  EXPECT_EQ(json.find("\"componentType\": 5123"), std::string::npos);
}

TEST(GlbFile, OnlyAWholeGlbTakesItsName) {
  TempDir folder;
  const std::string sceneFile = folder.path("scene.3ds");
  writeFile(sceneFile, squareScene({}));
  // Builds a fresh request for each output name and returns the run's status and message.
  const auto runTo = [&](const std::string& glb) {
    const Request request = newRequest();
    EXPECT_EQ(polymill_request_set_scene_file(request.get(), sceneFile.c_str()), 0);
    EXPECT_EQ(polymill_request_set_output_glb_file(request.get(), glb.c_str(), POLYMILL_GLB_NO_TEXTURES), 0);
    const Result result = runRequest(request);
    std::size_t size = 0;
    const char* message = polymill_result_message(result.get(), &size);
    return std::make_pair(polymill_result_status(result.get()), std::string(message, size));
  };
  const std::string glb = folder.path("scene.glb");
  // An existing 3-byte file must be replaced whole, not kept or appended to.
  writeFile(glb, {1, 2, 3});
  EXPECT_EQ(runTo(glb).first, 0);
  EXPECT_EQ(readFile(glb).size() % 4, 0U);
  EXPECT_GT(readFile(glb).size(), 3U);
  // No .partial file is left beside it after a run that succeeded.
  EXPECT_FALSE(std::filesystem::exists(fsPath(glb + ".partial")));
  // An output in a folder that does not exist fails the run.
  EXPECT_EQ(runTo(folder.path("none/scene.glb")).first, -1);
  // The scene named as the output is refused, with the same message as on the command line.
  EXPECT_EQ(runTo(sceneFile), std::make_pair(-1, std::string("Output file is the same as the input file\n")));
  // A link is written through, never replaced by a file of its own (a link such as /dev/stdout least of all).
  std::error_code noLinks;
  const std::string target = folder.path("target.glb");
  const std::string link = folder.path("link.glb");
  std::filesystem::create_symlink(fsPath(target), fsPath(link), noLinks);
  if (!noLinks) {
    // Through the link the target gets the GLB's bytes, and the link itself stays a link.
    EXPECT_EQ(runTo(link).first, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(fsPath(link)));
    EXPECT_EQ(readFile(target), readFile(glb));
  }
  // None of these runs may have changed the scene.
  EXPECT_EQ(readFile(sceneFile), squareScene({}));
  if (const char* full = fullDevice()) {
    // A device whose writes fail must fail the run.
    EXPECT_EQ(runTo(full).first, -1);
  } else {
    GTEST_SKIP() << kNoFullDevice;
  }
}

}  // namespace
}  // namespace polymill::test
