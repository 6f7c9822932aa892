/*
 * Tests walking a chunked scene. `walkScene` returns three things: a trace of the messages
 * printed, the start offset of every chunk visited, and the vertex, face and mapping lists decoded
 * on the way. Small helpers flatten those lists into plain vectors so one assertion compares a
 * whole list, and `scene` wraps content in a MAIN chunk holding an EDIT3DS chunk. Most cases feed
 * damaged input: counts beyond a payload read on into later bytes and then zeros, lengths of zero
 * stop the walk, and names run past their chunk. The last tests check that memory and file routes
 * decode alike, that a file cut after the walk makes `drain` report failure, and that
 * `RecordReader` reads any part of a list assembled from several runs.
 */
#include "chunk/mesh_walk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "chunk/chunk_kinds.h"
#include "scenes.h"
#include "test_support.h"

namespace polymill::test {
namespace {

using namespace std::string_literals;

// Flattens the vertices into x, y, z triples in list order, so n vertices give 3n floats to
// compare in one assertion.
std::vector<float> xyz(const ListContents& lists) {
  std::vector<float> all;
  for (const Vertex& v : lists.vertices) {
    all.insert(all.end(), {valueOf(v.x), valueOf(v.y), valueOf(v.z)});
  }
  return all;
}

// Flattens the faces into a, b, c, flags quadruples, flags included, so n faces give 4n values.
std::vector<std::uint16_t> abcf(const ListContents& lists) {
  std::vector<std::uint16_t> all;
  for (const Face& f : lists.faces) {
    all.insert(all.end(), {f.a, f.b, f.c, f.flags});
  }
  return all;
}

// Flattens the mapping coordinates into s, t pairs, so n entries give 2n floats.
std::vector<float> st(const ListContents& lists) {
  std::vector<float> all;
  for (const MapCoord& c : lists.mapping) {
    all.insert(all.end(), {valueOf(c.s), valueOf(c.t)});
  }
  return all;
}

// Every test built with `scene` has the MAIN and EDIT3DS messages of `kSceneTrace` at the head of
// its trace.
Bytes scene(std::initializer_list<Bytes> editorContent) { return chunk(MAIN, {chunk(EDIT3DS, editorContent)}); }

// Each message is led by its newline and carries none after it, so further messages are appended
// directly.
const std::string kSceneTrace = "\nMain Chunk found\nEdit3DS Chunk found";

TEST(MeshWalk, WorkedExampleByteForByte) {
  const Bytes bytes = workedExample();
  // Pins the bytes `workedExample` builds, so the offsets and records asserted below rest on a
  // known input; the table is 128 bytes long.
  const Bytes golden = {
      0x4D, 0x4D, 0x80, 0x00, 0x00, 0x00, 0x02, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x3D, 0x3D, 0x70,
      0x00, 0x00, 0x00, 0x00, 0x40, 0x6A, 0x00, 0x00, 0x00, 0x41, 0x00, 0x00, 0x41, 0x62, 0x00, 0x00, 0x00, 0x10, 0x41,
      0x2C, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F,
      0x00, 0x00, 0x00, 0x00, 0x20, 0x41, 0x10, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x07,
      0x00, 0x40, 0x41, 0x20, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x80, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F,
  };
  ASSERT_EQ(bytes, golden);

  const WalkResult walk = walkScene(bytes);
  // The `s` suffix keeps the name's terminating zero byte inside the expected string; the trace
  // echoes that byte after the name.
  EXPECT_EQ(walk.trace,
            "\nMain Chunk found\nEdit3DS Chunk found\nObject Found: A\0"
            "\nObject Mesh Found\nMesh Vertex List Found\nNumber of Vertices: 3\n"
            "\nMesh Face List Found\nNumber of Faces: 1\n"
            "\nMesh Vertex Mapping List Found\nNumber of Vertices: 3\n"
            "0: s= 0 t= 0\n1: s= 1 t= 0\n2: s= 0 t= 1\n"s);
  // One start per chunk in visit order; the last, 128, equals the input's size, so the walk also
  // records a start at the end of the input.
  EXPECT_EQ(walk.starts, (std::vector<std::uint32_t>{0, 6, 16, 22, 30, 36, 80, 96, 128}));
  EXPECT_EQ(xyz(walk.lists), (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}));
  // The flags word, 7 here, is kept as stored beside the three indices.
  EXPECT_EQ(abcf(walk.lists), (std::vector<std::uint16_t>{0, 1, 2, 7}));
  EXPECT_EQ(st(walk.lists), (std::vector<float>{0, 0, 1, 0, 0, 1}));
}

TEST(MeshWalk, EmptyListsPrintTheirCountAndAppendNothing) {
  // Each list declares a count of zero and holds no records.
  const WalkResult walk = walkScene(
      scene({chunk(MESH_VERTEX_LIST, {u16(0)}), chunk(MESH_FACE_LIST, {u16(0)}), chunk(MESH_MAPPING_LIST, {u16(0)})}));
  EXPECT_EQ(walk.trace, kSceneTrace +
                            "\nMesh Vertex List Found\nNumber of Vertices: 0\n"
                            "\nMesh Face List Found\nNumber of Faces: 0\n"
                            "\nMesh Vertex Mapping List Found\nNumber of Vertices: 0\n");
  EXPECT_TRUE(walk.lists.vertices.empty());
  EXPECT_TRUE(walk.lists.faces.empty());
  EXPECT_TRUE(walk.lists.mapping.empty());
}

// Both objects store the same face indices 1, 0, 1; the second object's indices are not shifted by
// the first object's two vertices.
TEST(MeshWalk, ObjectsFollowOneAnotherWithIndicesAsStored) {
  const auto object = [](const char* name, float offset) {
    return chunk(OBJECT, {cstr(name),
                          chunk(OBJECT_MESH,
                                {
                                    chunk(MESH_VERTEX_LIST, {u16(2), vertexEntries({{offset, 0, 0}, {offset, 1, 0}})}),
                                    chunk(MESH_FACE_LIST, {u16(1), faceEntries({{1, 0, 1, 3}})}),
                                    chunk(MESH_MAPPING_LIST, {u16(1), mappingEntries({{offset, 0.5f}})}),
                                })});
  };
  const WalkResult walk = walkScene(scene({object("P", 10), object("Q", 20)}));
  EXPECT_EQ(xyz(walk.lists), (std::vector<float>{10, 0, 0, 10, 1, 0, 20, 0, 0, 20, 1, 0}));
  EXPECT_EQ(abcf(walk.lists), (std::vector<std::uint16_t>{1, 0, 1, 3, 1, 0, 1, 3}));
  EXPECT_EQ(st(walk.lists), (std::vector<float>{10, 0.5f, 20, 0.5f}));
  // The needle includes the zero byte that ends the name, hence the `s` suffix.
  EXPECT_NE(walk.trace.find("\nObject Found: P\0"s), std::string::npos);
  // The mapping index restarts for Q, so its only entry prints as 0.
  EXPECT_NE(walk.trace.find("0: s= 20 t= 0.5\n"), std::string::npos);
}

// The vertex list nested after the face list's record is passed over with the face list's length;
// only the sibling list's vertex 1, 2, 3 is read.
TEST(MeshWalk, ChunksInsideAFaceListAreNeverVisited) {
  const WalkResult walk = walkScene(scene({
      chunk(MESH_FACE_LIST,
            {u16(1), faceEntries({{0, 1, 2, 0}}), chunk(MESH_VERTEX_LIST, {u16(1), vertexEntries({{9, 9, 9}})})}),
      chunk(MESH_VERTEX_LIST, {u16(1), vertexEntries({{1, 2, 3}})}),
  }));
  EXPECT_EQ(abcf(walk.lists), (std::vector<std::uint16_t>{0, 1, 2, 0}));
  EXPECT_EQ(xyz(walk.lists), (std::vector<float>{1, 2, 3}));
  // The face list at 12 spans 6 + 2 + 8 plus the nested 20-byte vertex chunk, 36 bytes, so its
  // sibling starts at 48 and the input ends at 48 + 20 = 68.
  EXPECT_EQ(walk.starts, (std::vector<std::uint32_t>{0, 6, 12, 48, 68}));
}

TEST(MeshWalk, EmptyObjectNameEchoesItsZeroByteAndEntersOneByteIn) {
  // An empty name is a single zero byte, and the object's mesh chunk follows it.
  const WalkResult walk = walkScene(scene({chunk(OBJECT, {cstr(""), chunk(OBJECT_MESH)})}));
  EXPECT_EQ(walk.trace, kSceneTrace + "\nObject Found: \0\nObject Mesh Found"s);
  // The object starts at 12; its mesh starts at 12 + 6 + 1 = 19, just past the header and the zero
  // byte, and the input ends at 19 + 6 = 25.
  EXPECT_EQ(walk.starts, (std::vector<std::uint32_t>{0, 6, 12, 19, 25}));
}

TEST(MeshWalk, ListsAreDecodedWhereverTheyStand) {
  // A vertex list straight inside the main chunk, outside any object.
  const WalkResult walk = walkScene(chunk(MAIN, {chunk(MESH_VERTEX_LIST, {u16(1), vertexEntries({{4, 5, 6}})})}));
  EXPECT_EQ(xyz(walk.lists), (std::vector<float>{4, 5, 6}));
}

TEST(MeshWalk, CountBeyondThePayloadReadsOnAndTheWalkResumesByLength) {
  // Ten declared, four held: the other six come from the mapping chunk after it and then the end of input.
  const Bytes vertices =
      chunk(MESH_VERTEX_LIST, {u16(10), vertexEntries({{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}})});
  const Bytes mapping = chunk(MESH_MAPPING_LIST, {u16(1), mappingEntries({{0.5f, 0.25f}})});
  // MAIN's 6-byte header plus the vertex chunk's 6 + 2 + 4 × 12 = 56 bytes put the mapping chunk
  // at 62.
  const WalkResult walk = walkScene(chunk(MAIN, {vertices, mapping}));
  ASSERT_EQ(walk.lists.vertices.size(), 10u);
  EXPECT_EQ(valueOf(walk.lists.vertices[3].z), 4.0f);
  // The first 12 bytes of the mapping chunk, read as a vertex: 40 41 10 00 | 00 00 01 00 | 00 00 00 3F.
  EXPECT_EQ(walk.lists.vertices[4].x.bits, 0x00104140u);
  EXPECT_EQ(walk.lists.vertices[4].y.bits, 0x00010000u);
  EXPECT_EQ(valueOf(walk.lists.vertices[4].z), 0.5f);
  // Then 0.25 and the end of the input: zeros from there on.
  EXPECT_EQ(valueOf(walk.lists.vertices[5].x), 0.25f);
  EXPECT_EQ(valueOf(walk.lists.vertices[5].y), 0.0f);
  EXPECT_EQ(valueOf(walk.lists.vertices[9].z), 0.0f);
  // The walk still visited the mapping chunk at the vertex chunk's start + length, on the failed input.
  EXPECT_EQ(walk.starts, (std::vector<std::uint32_t>{0, 6, 62}));
  // The mapping chunk's start is recorded, yet no message follows for it, since the input had
  // already run out.
  EXPECT_EQ(walk.trace, "\nMain Chunk found\nMesh Vertex List Found\nNumber of Vertices: 10\n");
}

TEST(MeshWalk, TruncatedValuesKeepTheirArrivedBytes) {
  Bytes bytes = chunk(MAIN, {chunk(MESH_MAPPING_LIST, {u16(2), mappingEntries({{1, 2}})})});
  // These two bytes lie after MAIN's declared length, at the very end of the input.
  bytes.push_back(0x80);
  bytes.push_back(0x3F);  // half of a float: 0x00003F80
  const WalkResult walk = walkScene(bytes);
  ASSERT_EQ(walk.lists.mapping.size(), 2u);
  EXPECT_EQ(walk.lists.mapping[1].s.bits, 0x00003F80u);
  EXPECT_EQ(valueOf(walk.lists.mapping[1].t), 0.0f);
  // The trace prints the float made of the two bytes that arrived.
  EXPECT_NE(walk.trace.find("\n1: s= 2.27795e-041 t= 0\n"), std::string::npos);
}

TEST(MeshWalk, ListOfLengthZeroReadsOnAndEndsTheWalk) {
  // The face list declares length 0, so its count and one record stand after it as siblings;
  // reading them yields 4, 5, 6, 1, and no chunk after the face list is visited.
  const WalkResult walk =
      walkScene(chunk(MAIN, {chunkWithLength(MESH_FACE_LIST, 0), u16(1), u16(4), u16(5), u16(6), u16(1)}));
  EXPECT_EQ(abcf(walk.lists), (std::vector<std::uint16_t>{4, 5, 6, 1}));
  EXPECT_EQ(walk.starts, (std::vector<std::uint32_t>{0, 6}));
}

TEST(MeshWalk, ObjectNameMayRunPastItsChunk) {
  // The object chunk claims 8 bytes, but its name runs on; the child is looked for after the name.
  const Bytes bytes = chunk(MAIN, {chunkWithLength(OBJECT, 8, {cstr("LongName"), chunk(OBJECT_MESH)})});
  const WalkResult walk = walkScene(bytes);
  EXPECT_EQ(walk.trace, "\nMain Chunk found\nObject Found: LongName\0\nObject Mesh Found"s);
  EXPECT_EQ(walk.starts, (std::vector<std::uint32_t>{0, 6, 21, 27}));
}

TEST(MeshWalk, NameCutByTheEndOfInputEndsTheWalkOneStepLater) {
  // Bare headers claim lengths of 100 and 50, and the name has no zero byte before the input ends.
  const Bytes bytes = cat({chunkWithLength(MAIN, 100), chunkWithLength(OBJECT, 50), Bytes{'N', 'o', 'E', 'n', 'd'}});
  const WalkResult walk = walkScene(bytes);
  EXPECT_EQ(walk.trace, "\nMain Chunk found\nObject Found: NoEnd");
  // 17 = 6 + 6 + 5: the position just after the cut name is recorded as one more start.
  EXPECT_EQ(walk.starts, (std::vector<std::uint32_t>{0, 6, 17}));
}

TEST(MeshWalk, RootOfLengthZeroPrintsItsMessageAlone) {
  // MAIN claims a length of zero, so the EDIT3DS chunk after it is never visited and only the
  // root's start is recorded.
  const WalkResult walk = walkScene(cat({chunkWithLength(MAIN, 0), chunk(EDIT3DS)}));
  EXPECT_EQ(walk.trace, "\nMain Chunk found");
  EXPECT_EQ(walk.starts, (std::vector<std::uint32_t>{0}));
}

TEST(MeshWalk, UnknownChunksAreSteppedOverWithEverythingInThem) {
  // Id 0xAFFF prints nothing and its nested vertex list is passed over, while the OBJECT_MESH
  // after it is still reported.
  const WalkResult walk = walkScene(
      scene({chunk(0xAFFF, {chunk(MESH_VERTEX_LIST, {u16(1), vertexEntries({{7, 7, 7}})})}), chunk(OBJECT_MESH)}));
  EXPECT_TRUE(walk.lists.vertices.empty());
  EXPECT_EQ(walk.trace, kSceneTrace + "\nObject Mesh Found");
}

TEST(MeshWalk, MappingIndexRestartsInEveryChunk) {
  // The first chunk prints indices 0 to 3; the second starts again at 0.
  const WalkResult walk = walkScene(scene({
      chunk(MESH_MAPPING_LIST, {u16(4), mappingEntries({{0, 0}, {0, 0}, {0, 0}, {0.25f, 1}})}),
      chunk(MESH_MAPPING_LIST, {u16(1), mappingEntries({{-0.0f, 1e-5f}})}),
  }));
  EXPECT_NE(walk.trace.find("\n3: s= 0.25 t= 1\n"), std::string::npos);
  // Also checks that -0.0 keeps its sign in the trace and how 1e-5 is printed.
  EXPECT_NE(walk.trace.find("Number of Vertices: 1\n0: s= -0 t= 1e-005\n"), std::string::npos);
}

TEST(MeshWalk, LongRunsOfSmallChunksAreAllVisited) {
  // A bare 6-byte header with id 0x0001, which prints no message; 20000 of them fill MAIN.
  const Bytes small = chunkWithLength(0x0001, 6);
  Bytes content;
  for (int i = 0; i < 20000; ++i) {
    content.insert(content.end(), small.begin(), small.end());
  }
  const WalkResult walk =
      walkScene(cat({chunkWithLength(MAIN, static_cast<std::uint32_t>(6 + content.size())), content}));
  EXPECT_EQ(walk.trace, "\nMain Chunk found");
  // 20002 = the root + 20000 chunks + one start at the end of the input.
  ASSERT_EQ(walk.starts.size(), 20002u);  // the root, every chunk, and the zero record at the end
  // The end lies at MAIN's 6-byte header + 20000 × 6 bytes.
  EXPECT_EQ(walk.starts.back(), 6u + 6u * 20000u);
}

// Escape sequences, C0 and C1 controls (raw and as UTF-8), DEL, among letters
// of several scripts, one of them with C4 80, whose second byte is no control.
const std::string kHostileName =
    "A\x1b]0;owned\x07\x1b[2J\x7f\xc2\x9b"
    "1\x9b"
    "2\xc2\x80 \xc4\x80 \xc3\xa9\xe2\x82\xac\xf0\x9d\x84\x9e\r\n\t";

TEST(MeshWalk, NamesOnATerminalShowControlBytesAsEscapes) {
  // The second argument selects terminal output: controls, C1 bytes raw or after C2, and CR, LF
  // and TAB become \xNN text, while C4 80, é, the euro sign and the four-byte letter stay raw, as
  // does the closing zero.
  const WalkResult walk = walkScene(objectNamed(kHostileName), true);
  EXPECT_EQ(walk.trace, kSceneTrace +
                            "\nObject Found: A\\x1b]0;owned\\x07\\x1b[2J\\x7f\\xc2\\x9b1\\x9b2\\xc2\\x80 \xc4\x80 "
                            "\xc3\xa9\xe2\x82\xac\xf0\x9d\x84\x9e\\x0d\\x0a\\x09\0\nObject Mesh Found"s);
  // A C2 at the end of the input is no control; it is echoed as read.
  const Bytes whole = objectNamed("x");
  // Dropping the last 6 bytes, the empty mesh chunk, leaves the name's zero byte as the input's
  // last byte.
  Bytes cut(whole.begin(), whole.end() - 6);  // the input ends with the name, its zero byte turned into C2
  cut.back() = 0xC2;
  EXPECT_EQ(walkScene(cut, true).trace, kSceneTrace + "\nObject Found: x\xc2");
}

TEST(MeshWalk, NamesElsewhereAreEchoedByteForByte) {
  // Without terminal output, every byte of the name, controls included, reaches the trace
  // unchanged.
  const WalkResult walk = walkScene(objectNamed(kHostileName));
  EXPECT_EQ(walk.trace, kSceneTrace + "\nObject Found: " + kHostileName + "\0\nObject Mesh Found"s);
}

// Lists larger than any read buffer: records straddle its refills and must still decode exactly.
// From a file, read in blocks, records straddle the blocks' ends.
TEST(MeshWalk, ListsLargerThanTheReadBufferDecodeExactly) {
  // 60000 records per list; each list starts with its count.
  Bytes vertices = u16(60000);
  Bytes faces = u16(60000);
  Bytes mapping = u16(60000);
  const auto append = [](Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); };
  for (std::uint32_t i = 0; i < 60000; ++i) {
    append(vertices, cat({f32(static_cast<float>(i)), f32(-static_cast<float>(i)), f32(0.5f)}));
    // The flags word holds ~i cut to 16 bits, so every record's flags differ from its neighbours'.
    append(faces, cat({u16(static_cast<std::uint16_t>(i)), u16(1), u16(2), u16(static_cast<std::uint16_t>(~i))}));
    append(mapping, cat({f32(static_cast<float>(i)), f32(0.25f)}));
  }
  const Bytes scene = chunk(
      MAIN, {chunk(MESH_VERTEX_LIST, {vertices}), chunk(MESH_FACE_LIST, {faces}), chunk(MESH_MAPPING_LIST, {mapping})});
  // The same scene goes through both routes; `via` names the route in any failure message.
  for (const WalkRoute route : {WalkRoute::memory, WalkRoute::file}) {
    const int via = static_cast<int>(route);
    const WalkResult walk = walkScene(scene, false, route);
    // `allRead` must hold on both routes: every record could be read back.
    EXPECT_TRUE(walk.lists.allRead) << via;
    ASSERT_EQ(walk.lists.vertices.size(), 60000u);
    ASSERT_EQ(walk.lists.faces.size(), 60000u);
    ASSERT_EQ(walk.lists.mapping.size(), 60000u);
    for (std::uint32_t i = 0; i < 60000; ++i) {
      ASSERT_EQ(valueOf(walk.lists.vertices[i].x), static_cast<float>(i)) << via;
      ASSERT_EQ(valueOf(walk.lists.vertices[i].y), -static_cast<float>(i)) << via;
      ASSERT_EQ(walk.lists.faces[i].a, static_cast<std::uint16_t>(i)) << via;
      ASSERT_EQ(walk.lists.faces[i].flags, static_cast<std::uint16_t>(~i)) << via;
      ASSERT_EQ(valueOf(walk.lists.mapping[i].s), static_cast<float>(i)) << via;
    }
    EXPECT_NE(walk.trace.find("\n59999: s= 59999 t= 0.25"), std::string::npos) << via;
  }
}

// Lists read back the same records from a file as from memory, however the
// scene ends: the zeros past its end included.
TEST(MeshWalk, ListsReadBackTheSameFromAFileAsFromMemory) {
  const Bytes textured = texturedScene();
  // Raw bit patterns written with `u32`, so the exact NaN bits reach the input and must come back
  // unchanged.
  const Bytes nanVertex = cat({u32(0x7F800001), u32(0xFFC00000), f32(-0.0f)});
  const struct {
    const char* name;
    Bytes scene;
  } cases[] = {
      {"a modeller's scene", textured},
      {"cut inside a record", Bytes(textured.begin(), textured.end() - 5)},
      {"cut inside a list's count", chunk(MAIN, {chunkWithLength(MESH_VERTEX_LIST, 9), Bytes{3}})},
      {"a list declaring more than the input holds",
       chunk(MAIN, {chunk(MESH_MAPPING_LIST, {u16(4), mappingEntries({{1, 2}}), Bytes{0xAB, 0xCD, 0xEF}})})},
      {"signaling NaNs", chunk(MAIN, {chunk(MESH_VERTEX_LIST, {u16(1), nanVertex})})},
      {"lists read from the chunks after them", hostileScene()},
      {"overlapping lists", overlappingLists(MESH_FACE_LIST, 3)},
  };
  for (const auto& test : cases) {
    const WalkResult memory = walkScene(test.scene, false, WalkRoute::memory);
    const WalkResult file = walkScene(test.scene, false, WalkRoute::file);
    // Bits rather than values are compared, so NaN payloads and the sign of zero must match
    // between the routes.
    EXPECT_TRUE(memory.lists.allRead && file.lists.allRead) << test.name;
    EXPECT_EQ(file.trace, memory.trace) << test.name;
    EXPECT_EQ(bitsOf(file.lists), bitsOf(memory.lists)) << test.name;
  }
}

// A file cut short after the walk cannot give back its records: the output
// phase is told, rather than writing zeros in their place.
TEST(MeshWalk, AFileCutShortSinceTheWalkCannotBeReadAgain) {
  // The file is walked into `lists`, which reads records back from `input` later, so changing the
  // file between the walk and `drain` shows whether a failed reread is reported.
  const TempDir folder;
  const std::string path = folder.path("scene.3ds");
  writeFile(path, workedExample());
  InputStream input;
  ASSERT_TRUE(input.openFile(path.c_str()));
  const ChunkChain chain(openRoot(input));
  MeshLists lists(input);
  CapturedStream consoleStream;
  ByteWriter console(consoleStream.get(), false);
  walkChunks(*chain.root(), input, lists, console, nullptr);
  std::error_code refused;
  // The worked example's vertex records lie from 44 to 80, so 60 bytes cut through the second
  // vertex.
  std::filesystem::resize_file(fsPath(path), 60, refused);  // inside the vertex list
  if (refused) {
    // The system keeps others from writing an open input (Windows): the scene stays whole.
    std::size_t vertices = 0;
    EXPECT_TRUE(lists.vertices.drain([&](const Vertex&) { ++vertices; }));
    EXPECT_EQ(vertices, 3u);
    return;
  }
  // `drain` returns false once a record cannot be read back.
  EXPECT_FALSE(lists.vertices.drain([](const Vertex&) {}));
}

// A list's records read again a part at a time, as a GLB reads an object's:
// on from where the last part ended, skipping ahead, across the runs where
// they lie, from the start again for an earlier part; a part past the end fails.
TEST(RecordReader, ReadsAnyPartOfAListAcrossItsRuns) {
  // 100 records of 12 bytes whose three words are i, 1000 + i and 2000 + i, so each word's bits
  // tell which record was read.
  Bytes scene;
  for (std::uint32_t i = 0; i < 100; ++i) {
    scene = cat({scene, u32(i), u32(1000 + i), u32(2000 + i)});
  }
  InputStream input;
  input.openBytes(scene);
  SceneRecords records(input);
  RecordList<Vertex> list(records);
  // Runs of records 10 to 39, none, 0 to 9 again, 50 to 99: 90 records.
  ASSERT_TRUE(list.appendFromScene(12 * 10, 30) && list.appendFromScene(0, 0) && list.appendFromScene(0, 10) &&
              list.appendFromScene(12 * 50, 50));
  // Maps each position in the list to the scene record stored there, run after run.
  std::vector<std::uint32_t> expected;
  for (const auto& [from, to] : {std::pair{10U, 40U}, {0U, 10U}, {50U, 100U}}) {
    for (std::uint32_t i = from; i < to; ++i) {
      expected.push_back(i);
    }
  }
  std::optional<RecordReader<Vertex>> reader = list.reader();
  ASSERT_TRUE(reader.has_value());
  // Even with 90 records in its runs, the list's size reads zero once the reader is taken.
  EXPECT_EQ(list.size(), 0U);
  struct Part {
    std::uint64_t first;
    std::size_t count;
    bool read;
  };
  // {85, 6} fails because 85 + 6 = 91 passes the 90 records, and {90, 1} fails at the end itself;
  // {40, 0} reads nothing and succeeds; {3, 37} goes back before the last part.
  const Part parts[] = {{0, 5, true},  {5, 30, true},  {40, 0, true},  {45, 45, true}, {3, 37, true},
                        {89, 1, true}, {85, 6, false}, {90, 1, false}, {0, 90, true}};
  for (const Part& part : parts) {
    SCOPED_TRACE(std::to_string(part.first) + " and " + std::to_string(part.count) + " on");
    std::vector<Vertex> into;
    ASSERT_EQ(reader->read(part.first, part.count, into), part.read);
    if (!part.read) {
      continue;
    }
    ASSERT_EQ(into.size(), part.count);
    for (std::size_t k = 0; k < into.size(); ++k) {
      // Positions 0 to 29 hold records 10 to 39, positions 30 to 39 records 0 to 9, and positions
      // 40 to 89 records 50 to 99; position 45, for example, is record 55.
      const std::uint32_t x = expected[static_cast<std::size_t>(part.first) + k];
      EXPECT_EQ((std::vector<std::uint32_t>{into[k].x.bits, into[k].y.bits, into[k].z.bits}),
                (std::vector<std::uint32_t>{x, 1000 + x, 2000 + x}));
    }
  }
}

}  // namespace
}  // namespace polymill::test
