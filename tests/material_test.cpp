/*
 * Tests the index the library builds beside its files: materials, face groups, smoothing groups,
 * corner normals and texture lookup. Each test builds a small scene from chunk helpers, runs it
 * through a request or through walkChunks by hand, and reads back materials, per-face arrays,
 * warning counters and per-object material uses. Further tests run the real textured scenes, check
 * that building the index leaves the command's files and trace as they were, and check that
 * SceneObjects reads each object again, in either order, with the same records the files and the
 * index hold. The last test checks that such a read fails once the scene file has been cut short.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "chunk/chunk_kinds.h"
#include "chunk/mesh_walk.h"
#include "gltf/scene_objects.h"
#include "material/texture_lookup.h"
#include "mesh/object_index.h"
#include "polymill/polymill.h"
#include "test_support.h"

namespace polymill::test {
namespace {

// Ids of the material, map and face-list chunks these scenes are built from; chunk kinds shared
// with the library come from chunk_kinds.h instead.
constexpr std::uint16_t kMaterial = 0xAFFF;
constexpr std::uint16_t kName = 0xA000;
constexpr std::uint16_t kDiffuse = 0xA020;
constexpr std::uint16_t kTransparency = 0xA050;
constexpr std::uint16_t kShininess = 0xA040;
constexpr std::uint16_t kTwoSided = 0xA081;
constexpr std::uint16_t kWire = 0xA085;
constexpr std::uint16_t kWireSize = 0xA087;
constexpr std::uint16_t kShading = 0xA100;
constexpr std::uint16_t kTextureMap = 0xA200;
constexpr std::uint16_t kBumpMap = 0xA230;
constexpr std::uint16_t kGroup = 0x4130;
constexpr std::uint16_t kSmoothing = 0x4150;
constexpr std::uint16_t kAxes = 0x4160;

// The name always comes first, as a C string, and the parts follow in the order given; a material
// whose chunk is cut short is built by hand with chunkWithLength instead.
Bytes material(std::string_view name, std::initializer_list<Bytes> parts = {}) {
  return chunk(kMaterial, {chunk(kName, {cstr(name)}), cat(parts)});
}
// Packs each value as f32, one after another, so floats({1, 2}) gives eight bytes.
Bytes floats(std::initializer_list<float> values) {
  Bytes bytes;
  for (const float value : values) {
    bytes = cat({bytes, f32(value)});
  }
  return bytes;
}
// Three raw bytes, the body the 24-bit colour chunks (0x0011, 0x0012) expect.
Bytes bytes3(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {r, g, b}; }
// The int16 goes in as its u16 bit pattern, so -20 is stored as 0xFFEC; the reader must take it as
// signed for the "negative percentage is 0" case to hold.
Bytes percentInt(std::int16_t value) { return chunk(0x0030, {u16(static_cast<std::uint16_t>(value))}); }
Bytes percentFloat(float value) { return chunk(0x0031, {f32(value)}); }
// The count written is taken from the list itself, so it always matches the entries; a group whose
// count disagrees with its chunk is built by hand.
Bytes group(std::string_view name, std::initializer_list<std::uint16_t> faces) {
  Bytes entries;
  for (const std::uint16_t face : faces) {
    entries = cat({entries, u16(face)});
  }
  return chunk(kGroup, {cstr(name), u16(static_cast<std::uint16_t>(faces.size())), entries});
}
// A mesh object of `count` faces over three vertices, with the chunks that follow its faces.
Bytes meshObject(std::string_view name, std::uint16_t count, std::initializer_list<Bytes> afterFaces = {}) {
  // Every face is the same triangle over vertices 0, 1, 2 with flags 0, so only the count and the
  // chunks after the faces vary between objects.
  Bytes entries;
  for (std::uint16_t i = 0; i < count; ++i) {
    entries = cat({entries, faceEntries({{0, 1, 2, 0}})});
  }
  // The groups and smoothing chunks in afterFaces sit inside the face-list chunk, after its
  // entries, which is where the walk reads them.
  return chunk(OBJECT,
               {cstr(name),
                chunk(OBJECT_MESH, {chunk(MESH_VERTEX_LIST, {u16(3), vertexEntries({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}})}),
                                    chunk(MESH_FACE_LIST, {u16(count), entries, cat(afterFaces)})})});
}
// Nests the parts in the editor chunk inside the main chunk, the nesting the walk expects at the
// root.
Bytes scene(std::initializer_list<Bytes> inEditor) { return chunk(MAIN, {chunk(EDIT3DS, inEditor)}); }

// A request from bytes with no output files, so only the index is produced; EXPECT rather than
// ASSERT because a function returning a Result cannot use ASSERT.
Result indexOf(const Bytes& scene) {
  const Request request = newRequest();
  EXPECT_EQ(polymill_request_set_scene_bytes(request.get(), scene.data(), scene.size()), 0);
  EXPECT_EQ(polymill_request_set_output_none(request.get(), 1), 0);
  return runRequest(request);
}

// Copies the three diffuse components out so each case can compare them one by one.
std::vector<float> diffuseOf(const polymill_material& m) { return {m.diffuse[0], m.diffuse[1], m.diffuse[2]}; }

TEST(Materials, EachVariantOfAColourOrPercentageReadsAsFractions) {
  struct Case {
    const char* name;
    Bytes parts;
    std::vector<float> diffuse;
    float transparency;
  };
  // The diffuse every case expects when no colour is read whole; transparency is 0 in those cases.
  const float grey = 0.588235F;
  // A form of 0x0012 or 0x0013 wins over 0x0011 or 0x0010 whatever their order; bytes are divided
  // by 255 (51 gives 0.2, 102 gives 0.4); floats are clamped to 0..1 (2 gives 1, -1 gives 0). A
  // colour of two floats is dropped whole. An int percentage is divided by 100 (40 gives 0.4); the
  // float form is already a fraction and wins over the int even when the int follows; 150 clamps
  // to 1, and a NaN is ignored.
  const Case cases[] = {
      {"24-bit alone", chunk(kDiffuse, {chunk(0x0011, {bytes3(255, 0, 51)})}), {1, 0, 0.2F}, 0},
      {"24-bit gamma and linear: the linear",
       chunk(kDiffuse, {chunk(0x0011, {bytes3(255, 255, 255)}), chunk(0x0012, {bytes3(0, 102, 255)})}),
       {0, 0.4F, 1},
       0},
      {"floats, linear after: the linear",
       chunk(kDiffuse, {chunk(0x0010, {floats({1, 1, 1})}), chunk(0x0013, {floats({0.25F, 0.5F, 0.75F})})}),
       {0.25F, 0.5F, 0.75F},
       0},
      {"linear before the gamma form: still the linear",
       chunk(kDiffuse, {chunk(0x0013, {floats({0.5F, 0.5F, 0.5F})}), chunk(0x0011, {bytes3(0, 0, 0)})}),
       {0.5F, 0.5F, 0.5F},
       0},
      {"a float colour past 1 is 1", chunk(kDiffuse, {chunk(0x0010, {floats({2, -1, 0.5F})})}), {1, 0, 0.5F}, 0},
      {"a colour chunk cut short keeps the default",
       chunk(kDiffuse, {chunk(0x0010, {floats({0.1F, 0.2F})})}),
       {grey, grey, grey},
       0},
      {"percentage as int16", chunk(kTransparency, {percentInt(40)}), {grey, grey, grey}, 0.4F},
      {"percentage as a fraction", chunk(kTransparency, {percentFloat(0.25F)}), {grey, grey, grey}, 0.25F},
      {"both: the float", chunk(kTransparency, {percentFloat(0.3F), percentInt(90)}), {grey, grey, grey}, 0.3F},
      {"a negative percentage is 0", chunk(kTransparency, {percentInt(-20)}), {grey, grey, grey}, 0},
      {"a fraction past 1 is 1", chunk(kTransparency, {percentFloat(150)}), {grey, grey, grey}, 1},
      {"a NaN keeps the default", chunk(kTransparency, {percentFloat(std::nanf(""))}), {grey, grey, grey}, 0},
  };
  // Each case is a scene with one material, so material 0 is always the one under test.
  for (const Case& test : cases) {
    const Result result = indexOf(scene({material("M", {test.parts})}));
    ASSERT_EQ(polymill_result_material_count(result.get()), 1U) << test.name;
    // Safe to dereference only because the ASSERT above stops the case when the count is not 1.
    const polymill_material& m = *polymill_result_material(result.get(), 0);
    const std::vector<float> diffuse = diffuseOf(m);
    for (std::size_t c = 0; c < 3; ++c) {
      // A tolerance, because quotients such as 51/255 are not exact in float.
      EXPECT_NEAR(diffuse[c], test.diffuse[c], 1e-6) << test.name;
    }
    EXPECT_NEAR(m.transparency, test.transparency, 1e-6) << test.name;
  }
}

TEST(Materials, FlagsShadingAndMapsAsStored) {
  // The amount is an int percentage (60 gives 0.6), the file name is in 0xA300, and the tiling
  // bits 0x12 are kept raw; the five floats that follow come back as u and v scale, u and v
  // offset, then rotation.
  const Bytes map =
      chunk(kTextureMap, {percentInt(60), chunk(0xA300, {cstr("C:\\MAPS\\BRICK.JPG")}), chunk(0xA351, {u16(0x12)}),
                          chunk(0xA354, {f32(2)}), chunk(0xA356, {f32(3)}), chunk(0xA358, {f32(0.5F)}),
                          chunk(0xA35A, {f32(-0.25F)}), chunk(0xA35C, {f32(45)})});
  // The two-sided and wire chunks carry no data: their presence alone sets the flags.
  const Result result = indexOf(scene({material(
      "Brick", {chunk(kTwoSided), chunk(kWire), chunk(kWireSize, {f32(2.5F)}), chunk(kShading, {u16(1)}),
                chunk(kShininess, {percentInt(30)}), map, chunk(kBumpMap, {chunk(0xA300, {cstr("b.png")})})})}));
  const polymill_material& m = *polymill_result_material(result.get(), 0);
  EXPECT_EQ(std::string(m.name, m.name_size), "Brick");
  EXPECT_EQ(m.flags, unsigned{POLYMILL_MATERIAL_TWO_SIDED | POLYMILL_MATERIAL_WIRE});
  EXPECT_EQ(m.wire_size, 2.5F);
  EXPECT_EQ(m.shading, 1);
  EXPECT_NEAR(m.shininess, 0.3F, 1e-6);
  ASSERT_NE(m.maps[POLYMILL_TEXTURE_MAP], nullptr);
  const polymill_map& texture = *m.maps[POLYMILL_TEXTURE_MAP];
  EXPECT_EQ(std::string(texture.file, texture.file_size), "C:\\MAPS\\BRICK.JPG");
  EXPECT_NEAR(texture.amount, 0.6F, 1e-6);
  EXPECT_EQ(texture.tiling, 0x12U);
  EXPECT_EQ(
      (std::vector<float>{texture.u_scale, texture.v_scale, texture.u_offset, texture.v_offset, texture.rotation}),
      (std::vector<float>{2, 3, 0.5F, -0.25F, 45}));
  EXPECT_EQ(texture.found, POLYMILL_TEXTURE_NOT_LOOKED_UP);  // a scene in memory has no folder
  // Set because the stored name has a drive and folders, as the lookup cases below show for
  // "C:\\MAPS\\TEST.PNG".
  EXPECT_EQ(texture.outside, 1);
  // A map chunk holding only a file name still yields a map; a map whose chunk never appears is a
  // null pointer.
  ASSERT_NE(m.maps[POLYMILL_BUMP_MAP], nullptr);
  EXPECT_EQ(m.maps[POLYMILL_OPACITY_MAP], nullptr);
}

// The six counts in each case's brace list fill polymill_material_warnings in its declared order:
// faces without material, faces in several groups, indices past the end, groups naming no
// material, loose name matches, malformed chunks.
struct FaceCase {
  const char* name;
  Bytes scene;
  std::vector<std::int32_t> materials;  // per face; empty: none given
  polymill_material_warnings warnings;
};

// A null pointer means the result has no per-face array; it becomes an empty vector, so the "no
// groups at all" case can compare with {}.
std::vector<std::int32_t> faceMaterials(const Result& result) {
  std::size_t count = 0;
  const std::int32_t* values = polymill_result_face_materials(result.get(), &count);
  return values == nullptr ? std::vector<std::int32_t>{} : std::vector<std::int32_t>(values, values + count);
}

// First case: B names faces 3 and 0 (material 1), A names face 1 (0), and face 2 is in no group
// (-1, one warning). Second: names are resolved after the walk, so a material defined later still
// matches. Third: "STONE" matches "STONE" exactly, index 2, although "Stone" comes first; "WOOD"
// and "stone " match only loosely, taking the first loose match ("wood  " at 0, "Stone" at 1), and
// are counted twice. Fourth: face 0 is in A, B and A, takes the last, A, and is counted once.
std::vector<FaceCase> faceCases() {
  // Indices 2 and 900 lie past a two-face list and are counted twice, so face 0 has no material. A
  // group naming nothing leaves both faces at -1 and counts one group. With no groups there is no
  // array, yet all three faces count as without material. A count of 5 with one index, an
  // unterminated name, or a chunk of length 400 running past the list each drop that group alone
  // and count one malformed chunk. A diffuse part cut short drops only that part, so the material
  // still matches.
  return {
      {"groups in and out of order, a face in none",
       scene({material("A"), material("B"), meshObject("O", 4, {group("B", {3, 0}), group("A", {1})})}),
       {1, 0, -1, 1},
       {1, 0, 0, 0, 0, 0}},
      {"a material defined after its mesh",
       scene({meshObject("O", 2, {group("Late", {0, 1})}), material("Late")}),
       {0, 0},
       {}},
      {"other case and trailing spaces match loosely; exact first",
       scene({material("wood  "), material("Stone"), material("STONE"),
              meshObject("O", 3, {group("WOOD", {0}), group("STONE", {1}), group("stone ", {2})})}),
       {0, 2, 1},
       {0, 0, 0, 0, 2, 0}},
      {"a face in two groups takes the last, counted once",
       scene(
           {material("A"), material("B"), meshObject("O", 2, {group("A", {0, 1}), group("B", {0}), group("A", {0})})}),
       {0, 0},
       {0, 1, 0, 0, 0, 0}},
      {"indices past the list's faces are ignored and counted",
       scene({material("A"), meshObject("O", 2, {group("A", {1, 2, 900})})}),
       {-1, 0},
       {1, 0, 2, 0, 0, 0}},
      {"a group naming no material",
       scene({material("A"), meshObject("O", 2, {group("Nothing", {0, 1})})}),
       {-1, -1},
       {2, 0, 0, 1, 0, 0}},
      {"no groups at all: no per-face array", scene({material("A"), meshObject("O", 3)}), {}, {3, 0, 0, 0, 0, 0}},
      {"a group count past its chunk costs that group",
       scene({material("A"), meshObject("O", 2, {chunk(kGroup, {cstr("A"), u16(5), u16(0)}), group("A", {1})})}),
       {-1, 0},
       {1, 0, 0, 0, 0, 1}},
      {"an unterminated group name costs that group",
       scene({material("A"), meshObject("O", 2, {chunk(kGroup, {Bytes{'A', 'B'}}), group("A", {0})})}),
       {0, -1},
       {1, 0, 0, 0, 0, 1}},
      {"a chunk running past its list ends that list's chunks",
       scene({material("A"), meshObject("O", 2, {group("A", {0}), chunkWithLength(kGroup, 400, {cstr("A")})})}),
       {0, -1},
       {1, 0, 0, 0, 0, 1}},
      {"a material part cut short costs that part",
       scene({chunk(kMaterial, {chunk(kName, {cstr("A")}), chunkWithLength(kDiffuse, 60, {Bytes{1, 2}})}),
              meshObject("O", 1, {group("A", {0})})}),
       {0},
       {0, 0, 0, 0, 0, 1}},
  };
}

TEST(Materials, EachFaceTakesTheMaterialItsLastGroupNames) {
  for (const FaceCase& test : faceCases()) {
    // Status 0 in every case: bad groups and names become warnings, never a failed run.
    const Result result = indexOf(test.scene);
    ASSERT_EQ(polymill_result_status(result.get()), 0) << test.name;
    EXPECT_EQ(faceMaterials(result), test.materials) << test.name;
    const polymill_material_warnings& w = *polymill_result_material_warnings(result.get());
    const polymill_material_warnings& e = test.warnings;
    // All six counters are compared as one vector, so a failure shows every count side by side.
    EXPECT_EQ((std::vector<std::uint64_t>{w.faces_without_material, w.faces_in_several_groups, w.face_indices_past_end,
                                          w.groups_naming_no_material, w.names_matched_loosely, w.malformed_chunks}),
              (std::vector<std::uint64_t>{e.faces_without_material, e.faces_in_several_groups, e.face_indices_past_end,
                                          e.groups_naming_no_material, e.names_matched_loosely, e.malformed_chunks}))
        << test.name;
  }
}

TEST(Materials, EachObjectListsItsFacesByMaterial) {
  // First has faces 0 and 2 in B, face 3 in A and face 1 in none; Second has both of its faces in
  // A.
  const Bytes twoObjects =
      scene({material("A"), material("B"), meshObject("First", 4, {group("B", {0, 2}), group("A", {3})}),
             meshObject("Second", 2, {group("A", {0, 1})})});
  const Result result = indexOf(twoObjects);
  struct Use {
    std::int32_t material;
    std::uint64_t first, faces;
    bool operator==(const Use&) const = default;
  };
  std::vector<std::vector<Use>> uses;
  for (std::size_t object = 0; object < polymill_result_object_count(result.get()); ++object) {
    uses.emplace_back();
    for (std::size_t i = 0; i < polymill_result_object_material_count(result.get(), object); ++i) {
      const polymill_material_use& use = *polymill_result_object_material(result.get(), object, i);
      uses.back().push_back({use.material, use.first, use.faces});
    }
  }
  // Uses are listed by material index, with -1 first. First: -1 at 0 with one face (face 1), A at
  // 1 with one face (face 3), B at 2 with two faces (0 and 2). Second's A starts at 4, because
  // `first` counts across the whole scene's order.
  EXPECT_EQ(uses, (std::vector<std::vector<Use>>{{{-1, 0, 1}, {0, 1, 1}, {1, 2, 2}}, {{0, 4, 2}}}));
  std::size_t count = 0;
  const std::uint32_t* order = polymill_result_faces_by_material(result.get(), &count);
  ASSERT_NE(order, nullptr);
  // Scene-wide face numbers: First's 1, 3, 0, 2, then Second's faces, numbered 4 and 5 after
  // First's four.
  EXPECT_EQ(std::vector<std::uint32_t>(order, order + count), (std::vector<std::uint32_t>{1, 3, 0, 2, 4, 5}));
  // Second has a single use, so index 1 lies past it and gives null rather than failing.
  EXPECT_EQ(polymill_result_object_material(result.get(), 1, 1), nullptr);

  // Faces already in material order need no list of their own.
  const Result inOrder = indexOf(scene({material("A"), meshObject("O", 2, {group("A", {0, 1})})}));
  // Null and a count of 0 when the material order equals the file order.
  EXPECT_EQ(polymill_result_faces_by_material(inOrder.get(), &count), nullptr);
  EXPECT_EQ(count, 0U);
}

TEST(Materials, SmoothingGroupsAndLocalAxes) {
  // Twelve floats, which the index must give back exactly as stored.
  const Bytes axes = chunk(kAxes, {floats({1, 0, 0, 0, 0, 1, 0, -1, 0, 5, 6, 7})});
  // Plain has a face list but no vertices and no smoothing; Smooth has two faces with their
  // groups; Axes has only an axes chunk; Short has an axes chunk of just two floats.
  const Bytes smoothed =
      scene({chunk(OBJECT,
                   {cstr("Plain"), chunk(OBJECT_MESH, {chunk(MESH_FACE_LIST, {u16(1), faceEntries({{0, 1, 2, 0}})})})}),
             meshObject("Smooth", 2, {chunk(kSmoothing, {u32(0x80000001), u32(6)})}),
             chunk(OBJECT, {cstr("Axes"), chunk(OBJECT_MESH, {axes})}),
             chunk(OBJECT, {cstr("Short"), chunk(OBJECT_MESH, {chunk(kAxes, {floats({1, 2})})})})});
  const Result result = indexOf(smoothed);
  std::size_t count = 0;
  const std::uint32_t* smoothing = polymill_result_face_smoothing(result.get(), &count);
  ASSERT_NE(smoothing, nullptr);
  // The array covers every face in the scene: Plain's face gets 0 because it has no smoothing
  // chunk, and Smooth's values follow as stored, the top bit included.
  EXPECT_EQ(std::vector<std::uint32_t>(smoothing, smoothing + count), (std::vector<std::uint32_t>{0, 0x80000001, 6}));
  // Objects are indexed in file order: Plain 0, Smooth 1, Axes 2, Short 3.
  const polymill_object& withAxes = *polymill_result_object(result.get(), 2);
  ASSERT_NE(withAxes.flags & POLYMILL_OBJECT_AXES, 0U);
  EXPECT_EQ(std::vector<float>(withAxes.axes, withAxes.axes + 12),
            (std::vector<float>{1, 0, 0, 0, 0, 1, 0, -1, 0, 5, 6, 7}));
  // Short's two floats leave the flag off and count as the one malformed chunk.
  EXPECT_EQ(polymill_result_object(result.get(), 3)->flags & POLYMILL_OBJECT_AXES, 0U);
  EXPECT_EQ(polymill_result_material_warnings(result.get())->malformed_chunks, 1U);

  // With no smoothing chunk anywhere there is no array at all; Plain's 0 above exists only because
  // another object had groups.
  const Result plain = indexOf(scene({meshObject("O", 2)}));
  EXPECT_EQ(polymill_result_face_smoothing(plain.get(), &count), nullptr);
}

TEST(Materials, TheCommandsFilesAndTraceDoNotChange) {
  // A plain scene, a material chunk whose length of 9000 runs past the scene, and a group whose
  // length is close to 2^32: none of them may change what the command gives.
  const Bytes scenes[] = {
      scene({material("A", {chunk(kDiffuse, {chunk(0x0011, {bytes3(1, 2, 3)})})}),
             meshObject("O", 3, {group("A", {0, 1, 2}), chunk(kSmoothing, {u32(1), u32(1), u32(2)})})}),
      scene({chunkWithLength(kMaterial, 9000, {chunk(kName, {cstr("cut")})}), meshObject("O", 1)}),
      scene({meshObject("O", 2, {chunkWithLength(kGroup, 0xFFFFFFF0, {cstr("A")})})}),
  };
  for (const Bytes& bytes : scenes) {
    const Conversion withIndex = convert(bytes);
    TempDir folder;
    writeFile(folder.path("s.3ds"), bytes);
    const RunResult command = runProgram({folder.path("s.3ds"), folder.path("v"), folder.path("f"), folder.path("m")});
    EXPECT_EQ(withIndex.status, command.status);
    EXPECT_EQ(withIndex.trace, command.console);
    // Files are compared only on success, since a failed run may leave some of them unwritten.
    if (command.status == 0) {
      EXPECT_EQ(*withIndex.vertices, readFile(folder.path("v")));
      EXPECT_EQ(*withIndex.faces, readFile(folder.path("f")));
      EXPECT_EQ(*withIndex.mapping, readFile(folder.path("m")));
    }
  }
}

TEST(TextureLookup, TheNameAsStoredThenOtherCaseThenItsLastPart) {
  const std::vector<std::string> files = {"mp5sil.bmp", "brick.jpg", "Brick.JPG", "test.png", "maps/wall.png"};
  // Only "maps/wall.png" counts as an existing path, so a stored name with a folder is found as
  // stored only through it.
  const auto isFile = [&](const std::string& name) { return name == "maps/wall.png"; };
  struct Case {
    const char* stored;
    TextureFound found;
    bool outside;
    const char* name;
  };
  // Lookup tries the exact name first, then other case, taking the first in list order
  // ("BRICK.JPG" gives "brick.jpg" before "Brick.JPG"), with backslashes read as slashes. Failing
  // that, it tries the last path part in any case ("textures/Test.png" gives "test.png"). Outside
  // is set for a drive, an absolute path or "..", found or not; a relative folder such as
  // "textures/" is not outside.
  const Case cases[] = {
      {"brick.jpg", TextureFound::asStored, false, "brick.jpg"},
      {"MP5SIL.BMP", TextureFound::otherCase, false, "mp5sil.bmp"},
      {"BRICK.JPG", TextureFound::otherCase, false, "brick.jpg"},  // the first in other case
      {"maps\\wall.png", TextureFound::asStored, false, "maps/wall.png"},
      {"C:\\MAPS\\TEST.PNG", TextureFound::lastPart, true, "test.png"},
      {"C:test.png", TextureFound::lastPart, true, "test.png"},
      {"/home/me/brick.jpg", TextureFound::lastPart, true, "brick.jpg"},
      {"../secret/test.png", TextureFound::lastPart, true, "test.png"},
      {"textures/Test.png", TextureFound::lastPart, false, "test.png"},
      {"BERETTA_.JPG", TextureFound::missing, false, ""},
      {"..", TextureFound::missing, true, ""},
      {"", TextureFound::missing, false, ""},
  };
  for (const Case& test : cases) {
    const TextureMatch match = matchTexture(test.stored, files, isFile);
    EXPECT_EQ(match.found, test.found) << test.stored;
    EXPECT_EQ(match.outside, test.outside) << test.stored;
    EXPECT_EQ(match.name, test.name) << test.stored;
  }
}

TEST(TextureLookup, InTheScenesFolderOnly) {
  TempDir folder;
  // Only "Brick.jpg" exists. "..\\BRICK.JPG" is found by its last part, in other case, inside the
  // scene's folder and not its parent, and is still flagged outside because of "..".
  writeFile(folder.path("Brick.jpg"), {1});
  const Bytes bytes = scene({material("M", {chunk(kTextureMap, {chunk(0xA300, {cstr("..\\BRICK.JPG")})})}),
                             material("N", {chunk(kTextureMap, {chunk(0xA300, {cstr("none.gif")})})})});
  writeFile(folder.path("s.3ds"), bytes);
  const Request request = newRequest();
  ASSERT_EQ(polymill_request_set_scene_file(request.get(), folder.path("s.3ds").c_str()), 0);
  const Result result = runRequest(request);
  const polymill_map& found = *polymill_result_material(result.get(), 0)->maps[POLYMILL_TEXTURE_MAP];
  EXPECT_EQ(found.found, POLYMILL_TEXTURE_LAST_PART);
  EXPECT_EQ(found.outside, 1);
  ASSERT_NE(found.path, nullptr);
  EXPECT_EQ(fsPath(found.path).filename(), fsPath("Brick.jpg"));
  EXPECT_EQ(readFile(found.path), Bytes{1});
  // "none.gif" has no file, so the map says missing and has no path.
  const polymill_map& missing = *polymill_result_material(result.get(), 1)->maps[POLYMILL_TEXTURE_MAP];
  EXPECT_EQ(missing.found, POLYMILL_TEXTURE_MISSING);
  EXPECT_EQ(missing.path, nullptr);

  // The same scene in memory looks where the request says.
  const Request inMemory = newRequest();
  ASSERT_EQ(polymill_request_set_scene_bytes(inMemory.get(), bytes.data(), bytes.size()), 0);
  // folder.path("") names the folder itself.
  ASSERT_EQ(polymill_request_set_texture_folder(inMemory.get(), folder.path("").c_str()), 0);
  const Result memoryResult = runRequest(inMemory);
  EXPECT_EQ(polymill_result_material(memoryResult.get(), 0)->maps[POLYMILL_TEXTURE_MAP]->found,
            POLYMILL_TEXTURE_LAST_PART);

  const char* const chosen[] = {"other.png", "brick.JPG"};
  int how = 0;
  // Returns the index into the given names, or -1. "C:\\MAPS\\Brick.jpg" matches "brick.JPG" at 1
  // by its last part in other case, and is reported as last part.
  EXPECT_EQ(polymill_texture_match("C:\\MAPS\\Brick.jpg", chosen, 2, &how), 1);
  EXPECT_EQ(how, POLYMILL_TEXTURE_LAST_PART);
  EXPECT_EQ(polymill_texture_match("x.png", chosen, 2, &how), -1);
  EXPECT_EQ(how, POLYMILL_TEXTURE_MISSING);
}

}  // namespace
}  // namespace polymill::test

namespace polymill::test {
namespace {

// The real scenes of examples/textured, as their chunks hold them and as their folder holds the files.
TEST(Materials, RealTexturedScenes) {
  // For each material, the file expected and the result; {"", 0} stands for no texture map at all,
  // and {"", missing} for a map whose file was not found.
  struct Expected {
    const char* scene;
    std::size_t objects;
    std::vector<std::string> materials;
    std::vector<std::pair<std::string, int>> textures;  // per material: the file found, and how
  };
  const Expected cases[] = {
      {"test1.3ds",
       9,
       {"2 - Default", "1 - Default", "3 - Default"},
       {{"IMAGE1.jpg", POLYMILL_TEXTURE_OTHER_CASE},
        {"CWALL02.jpg", POLYMILL_TEXTURE_OTHER_CASE},
        {"IMAGE2.jpg", POLYMILL_TEXTURE_OTHER_CASE}}},
      {"cube_with_diffuse_texture.3DS", 1, {"01 - Default"}, {{"test.png", POLYMILL_TEXTURE_OTHER_CASE}}},
      {"cubes_with_alpha.3DS",
       5,
       {"04 - Default", "01 - Default", "05 - Default", "03 - Default", "Transparent"},
       {{"", 0}, {"", POLYMILL_TEXTURE_MISSING}, {"", 0}, {"", 0}, {"", 0}}},
      {"jeep1.3ds", 7, {"Material01"}, {{"jeep1.jpg", POLYMILL_TEXTURE_AS_STORED}}},
      {"mar_rifle.3ds", 1, {"mat1"}, {{"m_rifl.bmp", POLYMILL_TEXTURE_AS_STORED}}},
  };
  for (const Expected& test : cases) {
    // POLYMILL_TEXTURED_SCENES is a folder path given as a macro; each scene is read from there as
    // a file, so texture lookup searches that folder.
    const std::string path = std::string(POLYMILL_TEXTURED_SCENES) + "/" + test.scene;
    const Request request = newRequest();
    ASSERT_EQ(polymill_request_set_scene_file(request.get(), path.c_str()), 0);
    const Result result = runRequest(request);
    ASSERT_EQ(polymill_result_status(result.get()), 0) << test.scene;
    EXPECT_EQ(polymill_result_object_count(result.get()), test.objects) << test.scene;
    ASSERT_EQ(polymill_result_material_count(result.get()), test.materials.size()) << test.scene;
    std::uint64_t faces = 0;
    for (std::size_t i = 0; i < test.materials.size(); ++i) {
      const polymill_material& m = *polymill_result_material(result.get(), i);
      EXPECT_EQ(std::string(m.name, m.name_size), test.materials[i]) << test.scene;
      const polymill_map* texture = m.maps[POLYMILL_TEXTURE_MAP];
      // A material with no texture map is compared as 0.
      EXPECT_EQ(texture != nullptr ? texture->found : 0, test.textures[i].second) << test.scene << " " << i;
      // The file name is compared only when the lookup produced a path, that is, when the file was
      // found.
      if (texture != nullptr && texture->path != nullptr) {
        EXPECT_EQ(fsPath(texture->path).filename(), fsPath(test.textures[i].first)) << test.scene;
      }
    }
    // Every face of these scenes is in a group naming a material.
    for (std::size_t object = 0; object < polymill_result_object_count(result.get()); ++object) {
      for (std::size_t i = 0; i < polymill_result_object_material_count(result.get(), object); ++i) {
        const polymill_material_use& use = *polymill_result_object_material(result.get(), object, i);
        EXPECT_GE(use.material, 0) << test.scene;
        faces += use.faces;
      }
    }
    EXPECT_EQ(polymill_result_material_warnings(result.get())->faces_without_material, 0U) << test.scene;
    // The uses must cover each face written, at six bytes a face in the faces file.
    EXPECT_EQ(faces * 6, polymill_result_file_size(result.get(), POLYMILL_FACES)) << test.scene;
  }
  const std::string alpha = std::string(POLYMILL_TEXTURED_SCENES) + "/cubes_with_alpha.3DS";
  const Request request = newRequest();
  ASSERT_EQ(polymill_request_set_scene_file(request.get(), alpha.c_str()), 0);
  const Result result = runRequest(request);
  // The fifth material, "Transparent", is the one that carries a transparency.
  EXPECT_NEAR(polymill_result_material(result.get(), 4)->transparency, 0.17F, 1e-6);
}

}  // namespace
}  // namespace polymill::test

namespace polymill::test {
namespace {

// Two faces meeting along the edge v0 v1: A (v0 v1 v2) facing +z, B (v0 v3 v1) facing +y.
Bytes roof(std::uint32_t groupsOfA, std::uint32_t groupsOfB) {
  // Face A (v0 v1 v2) and face B (v0 v3 v1) share v0 and v1, and the smoothing chunk gives each
  // face its group bits.
  return scene({chunk(
      OBJECT, {cstr("Roof"),
               chunk(OBJECT_MESH,
                     {chunk(MESH_VERTEX_LIST, {u16(4), vertexEntries({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}})}),
                      chunk(MESH_FACE_LIST, {u16(2), faceEntries({{0, 1, 2, 0}, {0, 3, 1, 0}}),
                                             chunk(kSmoothing, {u32(groupsOfA), u32(groupsOfB)})})})})});
}

// Memory output in host order, which gives corner normals: three floats per corner, three corners
// per face.
std::vector<float> cornerNormalsOf(const Bytes& bytes) {
  const Request request = newRequest();
  EXPECT_EQ(polymill_request_set_scene_bytes(request.get(), bytes.data(), bytes.size()), 0);
  EXPECT_EQ(polymill_request_set_output_memory(request.get(), POLYMILL_HOST_ORDER, 0), 0);
  const Result result = runRequest(request);
  std::size_t count = 0;
  const float* normals = polymill_result_corner_normals(result.get(), &count);
  return normals == nullptr ? std::vector<float>{} : std::vector<float>(normals, normals + count);
}

TEST(Materials, CornerNormalsFollowTheSmoothingGroups) {
  // With h = √0.5, (0, h, h) is the unit-length average of +z and +y.
  const float h = std::sqrt(0.5F);
  const std::vector<float> flat = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 0, 0, 1, 0};
  // Corners in face order: A's v0 v1 v2, then B's v0 v3 v1.
  const std::vector<float> smooth = {0, h, h, 0, h, h, 0, 0, 1, 0, h, h, 0, 1, 0, 0, h, h};
  struct Case {
    const char* name;
    std::uint32_t a, b;
    std::vector<float> normals;
  };
  // 0x3 and 0x6 share bit 0x2, so they smooth; 1 and 2 share none, and 0 shares nothing with any
  // face.
  const Case cases[] = {
      {"one group shared: smooth across the edge", 1, 1, smooth},
      {"groups overlapping in one bit", 0x3, 0x6, smooth},
      {"different groups: apart", 1, 2, flat},
      {"no group: flat", 0, 0, flat},
      {"one face in no group stays flat; the other has none to share", 0, 1, flat},
  };
  for (const Case& test : cases) {
    const std::vector<float> normals = cornerNormalsOf(roof(test.a, test.b));
    ASSERT_EQ(normals.size(), test.normals.size()) << test.name;
    for (std::size_t i = 0; i < normals.size(); ++i) {
      EXPECT_NEAR(normals[i], test.normals[i], 1e-6) << test.name << ", value " << i;
    }
  }
  // A fan of 65,535 faces of as many kinds at one vertex: each normal found in time, of length 1.
  Bytes fan;
  Bytes groups;
  // i % 3 cycles, so the faces repeat three triangles around vertex 0, (0 1 2), (0 2 3), (0 3 1),
  // each face with its own group value i + 1.
  for (std::uint32_t i = 0; i < 65535; ++i) {
    for (const Bytes& part :
         {faceEntries({{0, static_cast<std::uint16_t>(1 + i % 3), static_cast<std::uint16_t>(1 + (i + 1) % 3), 0}})}) {
      fan.insert(fan.end(), part.begin(), part.end());
    }
    const Bytes group = u32(i + 1);
    groups.insert(groups.end(), group.begin(), group.end());
  }
  const std::vector<float> fanned = cornerNormalsOf(scene({chunk(
      OBJECT, {cstr("Fan"),
               chunk(OBJECT_MESH,
                     {chunk(MESH_VERTEX_LIST, {u16(4), vertexEntries({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}})}),
                      chunk(MESH_FACE_LIST, {u16(65535), fan, chunk(kSmoothing, {groups})})})})}));
  // Nine floats per face: three corners of three components each.
  ASSERT_EQ(fanned.size(), 9U * 65535);
  for (std::size_t i = 0; i < fanned.size(); i += 3) {
    // Only the length is checked, so any grouping that gives a unit normal at each corner passes.
    ASSERT_NEAR(fanned[i] * fanned[i] + fanned[i + 1] * fanned[i + 1] + fanned[i + 2] * fanned[i + 2], 1.0F, 1e-4) << i;
  }
  // Without smoothing groups, or with the files big-endian, there are none to give.
  EXPECT_TRUE(cornerNormalsOf(scene({meshObject("O", 1)})).empty());
  // The same smoothed roof gives no normals when the output is big-endian; a null count pointer is
  // accepted.
  const Bytes bytes = roof(1, 1);
  const Request request = newRequest();
  ASSERT_EQ(polymill_request_set_scene_bytes(request.get(), bytes.data(), bytes.size()), 0);
  ASSERT_EQ(polymill_request_set_output_memory(request.get(), POLYMILL_BIG_ENDIAN, 0), 0);
  EXPECT_EQ(polymill_result_corner_normals(runRequest(request).get(), nullptr), nullptr);
}

}  // namespace
}  // namespace polymill::test

namespace polymill::test {
namespace {

// The materials' JSON of a run, with the per-face arrays kept, the faces by
// material alone, or none; and the faces by material it gives.
struct KeptFaces {
  std::string json;
  std::vector<std::uint32_t> byMaterial;
};
// faceArrays 1 keeps every per-face array, POLYMILL_FACES_BY_MATERIAL keeps only the faces by
// material, and 0 keeps none; the arrays that were not kept must come back null.
KeptFaces materialsJsonOf(const Bytes& bytes, int faceArrays) {
  const Request request = newRequest();
  EXPECT_EQ(polymill_request_set_scene_bytes(request.get(), bytes.data(), bytes.size()), 0);
  EXPECT_EQ(polymill_request_set_output_memory(request.get(), POLYMILL_HOST_ORDER, 1), 0);
  EXPECT_EQ(polymill_request_set_face_arrays(request.get(), faceArrays), 0);
  const Result result = runRequest(request);
  if (faceArrays != 1) {
    EXPECT_EQ(polymill_result_face_materials(result.get(), nullptr), nullptr);
    EXPECT_EQ(polymill_result_face_smoothing(result.get(), nullptr), nullptr);
    EXPECT_EQ(polymill_result_corner_normals(result.get(), nullptr), nullptr);
  }
  if (faceArrays == 0) {
    EXPECT_EQ(polymill_result_faces_by_material(result.get(), nullptr), nullptr);
  }
  std::size_t size = 0;
  const char* json = polymill_result_materials_json(result.get(), &size);
  std::size_t count = 0;
  const std::uint32_t* byMaterial = polymill_result_faces_by_material(result.get(), &count);
  // With no list, byMaterial is null and count is 0, so the vector is built from an empty range.
  return {std::string(json, size), std::vector<std::uint32_t>(byMaterial, byMaterial + count)};
}

TEST(Materials, CountsAloneAndTheFacesByMaterialAloneGiveWhatThePerFaceArraysGive) {
  std::vector<Bytes> scenes;
  for (const FaceCase& test : faceCases()) {
    scenes.push_back(test.scene);
  }
  for (const char* name : {"test1.3ds", "cubes_with_alpha.3DS", "jeep1.3ds"}) {
    scenes.push_back(readFile(std::string(POLYMILL_TEXTURED_SCENES) + "/" + name));
  }
  scenes.push_back(
      scene({material("A"), meshObject("O", 2, {chunk(kSmoothing, {u32(1)})})}));  // a smoothing chunk cut short
  for (std::size_t i = 0; i < scenes.size(); ++i) {
    const KeptFaces all = materialsJsonOf(scenes[i], 1);
    const KeptFaces order = materialsJsonOf(scenes[i], POLYMILL_FACES_BY_MATERIAL);
    // The JSON must be the same whichever arrays the request kept.
    EXPECT_EQ(materialsJsonOf(scenes[i], 0).json, all.json) << "scene " << i;
    EXPECT_EQ(order.json, all.json) << "scene " << i;
    EXPECT_EQ(order.byMaterial, all.byMaterial) << "scene " << i;
  }
}

// A GLB reads each object again from the scene once the walk is over: its
// records, as the files hold them, and each face's material and smoothing
// groups, as the index keeps them. Read in file order, then from the last
// object back, as a GLB written in two passes starts over.
TEST(Materials, ObjectsReadAgainGiveWhatTheFilesAndTheIndexHold) {
  std::vector<Bytes> scenes;
  for (const FaceCase& test : faceCases()) {
    scenes.push_back(test.scene);
  }
  for (const char* name : {"test1.3ds", "jeep1.3ds"}) {
    scenes.push_back(readFile(std::string(POLYMILL_TEXTURED_SCENES) + "/" + name));
  }
  scenes.push_back(scene({material("A"), meshObject("O", 2, {chunk(kSmoothing, {u32(1)})}),  // cut short
                          meshObject("P", 3, {chunk(kSmoothing, {u32(4), u32(5), u32(6)}), group("A", {2})})}));
  for (std::size_t i = 0; i < scenes.size(); ++i) {
    SCOPED_TRACE("scene " + std::to_string(i));
    // The lists of a whole walk over the scene, the reference the objects read again must equal.
    const ListContents files = walkScene(scenes[i]).lists;
    InputStream input;
    input.openBytes(scenes[i]);
    const ChunkChain chain(openRoot(input));
    MeshLists lists(input);
    ObjectIndex index;
    // Keeping the face-list places lets SceneObjects::of find each object's face list again once
    // the walk is done.
    index.materials().keepFaceListPlaces(true);
    CapturedStream consoleStream;
    ByteWriter console(consoleStream.get(), false);
    walkChunks(*chain.root(), input, lists, console, &index);
    // Objects are taken first, because materials().take is given them.
    const std::vector<Object> objects = index.take();
    const SceneMaterials kept = index.materials().take(objects, {});
    // Reads again from the same input and lists the walk used, so both must still be open here.
    std::optional<SceneObjects> again = SceneObjects::of(lists, index.materials().faceLists());
    ASSERT_TRUE(again.has_value());
    for (const bool backwards : {false, true}) {
      ListContents read;
      std::vector<std::int32_t> materials;
      std::vector<std::uint32_t> smoothing;
      for (std::size_t n = 0; n < objects.size(); ++n) {
        ObjectRecords records;
        ASSERT_TRUE(again->read(objects[backwards ? objects.size() - 1 - n : n], records));
        const ObjectArrays arrays = records.arrays();
        // Inserts at the front when reading backwards, so the joined arrays end up in file order
        // either way.
        const auto prepend = [&](auto& all, auto part) {
          all.insert(backwards ? all.begin() : all.end(), part.begin(), part.end());
        };
        prepend(read.vertices, arrays.vertices);
        prepend(read.faces, arrays.faces);
        prepend(read.mapping, arrays.mapping);
        prepend(materials, arrays.materials);
        prepend(smoothing, arrays.smoothing);
      }
      // Both sides go through bitsOf alike, so the vertex, face and mapping records must match bit
      // for bit.
      EXPECT_EQ(bitsOf(read), bitsOf(files));
      EXPECT_EQ(materials, kept.faceMaterial);
      EXPECT_EQ(smoothing, kept.faceSmoothing);
    }
  }
}

// A scene file cut short since the walk cannot give its objects back: the GLB
// is told, rather than written from bytes that are not the scene's.
TEST(Materials, ObjectsOfAFileCutShortSinceTheWalkAreNotReadAgain) {
  const TempDir folder;
  const std::string path = folder.path("scene.3ds");
  writeFile(path,
            scene({material("A"), meshObject("O", 2, {group("A", {0, 1}), chunk(kSmoothing, {u32(1), u32(2)})})}));
  InputStream input;
  ASSERT_TRUE(input.openFile(path.c_str()));
  const ChunkChain chain(openRoot(input));
  MeshLists lists(input);
  ObjectIndex index;
  index.materials().keepFaceListPlaces(true);
  CapturedStream consoleStream;
  ByteWriter console(consoleStream.get(), false);
  walkChunks(*chain.root(), input, lists, console, &index);
  const std::vector<Object> objects = index.take();
  // The result is unused; take is called in the same order as in the test before, ahead of
  // faceLists.
  static_cast<void>(index.materials().take(objects, {}));
  ASSERT_FALSE(objects.empty());
  std::error_code refused;
  // The error_code overload reports a refusal rather than throwing, so the test can skip where the
  // system refuses.
  std::filesystem::resize_file(fsPath(path), 60, refused);  // inside the object's vertices
  if (refused) {
    GTEST_SKIP() << "the system keeps others from writing an open scene (Windows)";
  }
  // Building the reader still succeeds; only reading the object must fail.
  std::optional<SceneObjects> again = SceneObjects::of(lists, index.materials().faceLists());
  ASSERT_TRUE(again.has_value());
  ObjectRecords records;
  // The read must report failure rather than fill records from bytes the walk never read.
  EXPECT_FALSE(again->read(objects.back(), records));
}

}  // namespace
}  // namespace polymill::test
