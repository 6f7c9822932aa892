#pragma once

#include <span>
#include <string>
#include <string_view>

namespace polymill {

void appendString(std::string& out, std::string_view utf8);
std::string javaScriptNumber(double value);

// JSON as JavaScript's JSON.stringify(value, null, 1) writes it: one space of
// indent a level, numbers as JavaScript prints them (those that are not
// finite as null), text as a web browser's decoder reads its bytes.
class JsonWriter {
 public:
  std::string text;

  void open(char bracket) {
    text += bracket;
    ++depth_;
    first_ = true;
  }
  void close(char bracket) {
    --depth_;
    if (!first_) {
      newLine();
    }
    text += bracket;
    first_ = false;
  }
  // Starts the next member of an object (with its key) or element of an array.
  void next(std::string_view key = {}) {
    if (!first_) {
      text += ',';
    }
    first_ = false;
    newLine();
    if (!key.empty()) {
      appendString(text, key);
      text += ": ";
    }
  }
  void number(double value);

 private:
  void newLine() {
    text += '\n';
    text.append(static_cast<std::size_t>(depth_), ' ');
  }
  int depth_ = 0;
  bool first_ = true;
};

// Members written whole: floats as an array, bytes as well-formed text.
void writeFloats(JsonWriter& json, std::string_view key, std::span<const float> values);
void writeText(JsonWriter& json, std::string_view key, std::string_view bytes);
void writeBool(JsonWriter& json, std::string_view key, bool value);
void writeNumber(JsonWriter& json, std::string_view key, double value);

// `utf8` as a JSON string, quoted and escaped as JSON.stringify escapes it.
void appendString(std::string& out, std::string_view utf8);

// The bytes as UTF-8 that a web browser's decoder gives for them: each
// stretch that is not well-formed becomes U+FFFD.
std::string wellFormedUtf8(std::string_view bytes);

// A number as JavaScript's String(number) prints it: the fewest digits that
// read back as the same double, in plain or exponent form by its rules.
std::string javaScriptNumber(double value);

}  // namespace polymill
