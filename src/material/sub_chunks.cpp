/*
 * Reads a zero-terminated text byte by byte within its chunk, counting a fault when it has no
 * terminator or is too long.
 */
#include "material/sub_chunks.h"

namespace polymill {

std::optional<std::string> SubChunks::text(std::uint64_t at, std::uint64_t end) {
  input_.seek(at);
  std::string text;
  // Allowing one read at the length limit accepts a text of exactly kLongestText bytes followed by
  // its terminator.
  for (std::uint64_t position = at; position < end && text.size() <= kLongestText; ++position) {
    std::uint8_t byte = 0;
    if (!input_.nextByte(byte)) {
      break;
    }
    if (byte == 0) {
      return text;
    }
    text += static_cast<char>(byte);
  }
  fault();  // unterminated, or longer than any name
  return std::nullopt;
}

}  // namespace polymill
