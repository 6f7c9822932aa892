// Writes the fuzzer's seed corpus (the tests' scenes, whole and damaged) and a
// dictionary of the chunk ids: make_corpus CORPUS_DIR DICTIONARY_FILE

#include <cstdio>
#include <filesystem>
#include <string>

#include "chunk/chunk_kinds.h"
#include "scenes.h"
#include "test_support.h"

using namespace polymill;
using namespace polymill::test;

// Writes every seed as its own file in CORPUS_DIR, then the dictionary; it exits 1 on a wrong
// argument count or a dictionary that cannot be opened or closed, and 0 otherwise.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::puts("usage: make_corpus CORPUS_DIR DICTIONARY_FILE");
    return 1;
  }
  const std::filesystem::path corpus = argv[1];
  // Makes any missing parent folders too, does nothing when the folder already exists, and throws
  // std::filesystem::filesystem_error when it cannot be made.
  std::filesystem::create_directories(corpus);

  // Kept in a variable because it seeds twice: whole, and cut to its first 300 bytes, a scene that
  // stops mid-chunk; the cut needs the scene to hold at least 300 bytes.
  const Bytes textured = texturedScene();
  // Besides the whole and cut scenes, the seeds hold an unnamed object whose mapping list is given
  // length 8 while its count claims 65535 entries, and a main chunk of length 3 followed by a
  // chunk of length 0xFFFFFFFA.
  const Bytes seeds[] = {
      workedExample(),
      textured,
      Bytes(textured.begin(), textured.begin() + 300),
      chunk(MAIN,
            {chunk(EDIT3DS,
                   {chunk(OBJECT, {cstr(""), chunk(OBJECT_MESH,
                                                   {
                                                       chunk(MESH_FACE_LIST, {u16(1), faceEntries({{0, 1, 2, 7}}),
                                                                              chunk(0x4150, {u32(1)})}),
                                                       chunkWithLength(MESH_MAPPING_LIST, 8, {u16(65535)}),
                                                   })})})}),
      cat({chunkWithLength(MAIN, 3), chunkWithLength(0x0002, 0xFFFFFFFA)}),
      // A material of every part, named late and in other case by overlapping groups.
      chunk(MAIN,
            {chunk(EDIT3DS,
                   {chunk(OBJECT, {cstr("O"), chunk(OBJECT_MESH,
                                                    {
                                                        chunk(MESH_FACE_LIST,
                                                              {u16(2), faceEntries({{0, 1, 2, 7}, {2, 1, 0, 7}}),
                                                               chunk(0x4130, {cstr("WOOD "), u16(2), u16(0), u16(1)}),
                                                               chunk(0x4130, {cstr("x"), u16(1), u16(7)}),
                                                               chunk(0x4150, {u32(1), u32(3)})}),
                                                        chunk(0x4160, {Bytes(48, 0)}),
                                                    })}),
                    chunk(0xAFFF,
                          {chunk(0xA000, {cstr("wood")}),
                           chunk(0xA020,
                                 {chunk(0x0011, {Bytes{1, 2, 3}}), chunk(0x0013, {f32(0.5f), f32(0.5f), f32(0.5f)})}),
                           chunk(0xA050, {chunk(0x0030, {u16(50)}), chunk(0x0031, {f32(0.25f)})}), chunk(0xA081),
                           chunk(0xA100, {u16(3)}),
                           chunk(0xA200,
                                 {chunk(0x0030, {u16(100)}), chunk(0xA300, {cstr("C:\\MAPS\\WOOD.JPG")}),
                                  chunk(0xA351, {u16(0x10)}), chunk(0xA354, {f32(2)}), chunk(0xA35C, {f32(90)})})})})}),
  };
  // Numbers the seeds in array order, so the six files are named seed-0 to seed-5.
  int index = 0;
  for (const Bytes& seed : seeds) {
    writeFile((corpus / ("seed-" + std::to_string(index++))).string(), seed);
  }

  // The dictionary is text, one quoted token per line.
  std::FILE* dictionary = std::fopen(argv[2], "w");
  if (dictionary == nullptr) {
    return 1;
  }
  for (unsigned id :
       {unsigned{MAIN}, unsigned{EDIT3DS}, unsigned{OBJECT}, unsigned{OBJECT_MESH}, unsigned{MESH_VERTEX_LIST},
        unsigned{MESH_FACE_LIST}, unsigned{MESH_MAPPING_LIST},
        // materials, their parts and values, face groups, smoothing, local axes
        0xAFFFU, 0xA000U, 0xA010U, 0xA020U, 0xA030U, 0xA040U, 0xA050U, 0xA081U, 0xA100U, 0xA200U, 0xA300U, 0xA351U,
        0xA354U, 0x0010U, 0x0011U, 0x0012U, 0x0013U, 0x0030U, 0x0031U, 0x4130U, 0x4150U, 0x4160U}) {
    // Each id becomes two \x escapes, low byte first, the order the chunk headers store it in:
    // 0xAFFF gives "\xFF\xAF".
    std::fprintf(dictionary, "\"\\x%02X\\x%02X\"\n", id & 0xFF, id >> 8);
  }
  // Lengths at the edges as tokens: zero, all bits set, only the top bit set, and a two-byte run
  // of 0xFF.
  for (const char* length : {"\\x00\\x00\\x00\\x00", "\\xFF\\xFF\\xFF\\xFF", "\\x00\\x00\\x00\\x80", "\\xFF\\xFF"}) {
    std::fprintf(dictionary, "\"%s\"\n", length);
  }
  // fclose flushes the buffered lines, so a failed final write is still reported, as exit status
  // 1.
  return std::fclose(dictionary) == 0 ? 0 : 1;
}
