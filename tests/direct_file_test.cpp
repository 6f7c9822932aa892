#include "platform/direct_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace polymill::test {
namespace {

// A file written around the cache holds the bytes appended, however they
// were cut and however they end against the device's blocks; where the
// system writes no file so, open() says so and nothing is made.
TEST(DirectFile, HoldsTheBytesAppendedWhateverTheirPieces) {
  struct Case {
    std::size_t size;
    std::size_t piece;
  };
  const Case cases[] = {{0, 1}, {1, 1}, {4095, 4095}, {4096, 1000}, {4097, 4097}, {(std::size_t{4} << 20) + 3, 65537}};
  const TempDir folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " bytes, " + std::to_string(c.piece) + " at a time");
    Bytes bytes(c.size);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 4096);
    }
    const std::string name = folder.path("direct.bin");
    platform::DirectFile file;
    if (!file.open(name.c_str())) {
      GTEST_SKIP() << "this system or file system writes no file around its cache";
    }
    for (std::size_t at = 0; at < bytes.size(); at += c.piece) {
      ASSERT_TRUE(file.append(std::span<const std::uint8_t>(bytes).subspan(at, std::min(c.piece, bytes.size() - at))));
    }
    ASSERT_TRUE(file.finish());
    EXPECT_EQ(readFile(name), bytes);
  }
}

}  // namespace
}  // namespace polymill::test
