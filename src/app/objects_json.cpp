#include "app/objects_json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <span>
#include <utility>

namespace polymill {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The range a well-formed sequence's second byte lies in, for its lead byte.
struct Lead {
  int continuations;  // 0: not a lead byte
  std::uint8_t low;
  std::uint8_t high;
};

Lead leadOf(std::uint8_t byte) {
  if (byte >= 0xC2 && byte <= 0xDF) return {1, 0x80, 0xBF};
  if (byte == 0xE0) return {2, 0xA0, 0xBF};
  if (byte == 0xED) return {2, 0x80, 0x9F};  // no surrogates
  if (byte >= 0xE1 && byte <= 0xEF) return {2, 0x80, 0xBF};
  if (byte == 0xF0) return {3, 0x90, 0xBF};
  if (byte >= 0xF1 && byte <= 0xF3) return {3, 0x80, 0xBF};
  if (byte == 0xF4) return {3, 0x80, 0x8F};  // nothing past U+10FFFF
  return {0, 0, 0};
}

// The characters JSON.stringify escapes by a letter; other control characters become \u00XX.
constexpr std::pair<char, std::string_view> kShortEscapes[] = {
    {'"', "\\\""}, {'\\', "\\\\"}, {'\b', "\\b"}, {'\f', "\\f"}, {'\n', "\\n"}, {'\r', "\\r"}, {'\t', "\\t"},
};

void appendString(std::string& out, std::string_view utf8) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    const auto* escape = std::find_if(std::begin(kShortEscapes), std::end(kShortEscapes),
                                      [c](const auto& shortEscape) { return shortEscape.first == c; });
    if (escape != std::end(kShortEscapes)) {
      out += escape->second;
    } else if (byte < 0x20) {
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += c;
    }
  }
  out += '"';
}

// JSON.stringify's indent: one space a level.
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
  void number(double value) { text += std::isfinite(value) ? javaScriptNumber(value) : "null"; }

 private:
  void newLine() {
    text += '\n';
    text.append(static_cast<std::size_t>(depth_), ' ');
  }
  int depth_ = 0;
  bool first_ = true;
};

void writeFloats(JsonWriter& json, std::string_view key, std::span<const float> values) {
  json.next(key);
  json.open('[');
  for (const float value : values) {
    json.next();
    json.number(value);
  }
  json.close(']');
}

void writeText(JsonWriter& json, std::string_view key, std::string_view bytes) {
  json.next(key);
  appendString(json.text, wellFormedUtf8(bytes));
}

void writeBool(JsonWriter& json, std::string_view key, bool value) {
  json.next(key);
  json.text += value ? "true" : "false";
}

void writeNumber(JsonWriter& json, std::string_view key, double value) {
  json.next(key);
  json.number(value);
}

// The materials an object's faces use, each with its name and face count.
void writeUses(JsonWriter& json, std::size_t object, const SceneMaterials& scene) {
  json.next("materials");
  json.open('[');
  if (object + 1 < scene.firstUse.size()) {
    for (std::size_t i = scene.firstUse[object]; i < scene.firstUse[object + 1]; ++i) {
      const MaterialUse& use = scene.uses[i];
      json.next();
      json.open('{');
      writeNumber(json, "material", use.material);
      json.next("name");
      if (use.material >= 0) {
        appendString(json.text, wellFormedUtf8(scene.materials[static_cast<std::size_t>(use.material)].name));
      } else {
        json.text += "null";
      }
      writeNumber(json, "first", static_cast<double>(use.first));
      writeNumber(json, "faces", static_cast<double>(use.faces));
      writeBool(json, "matchedLoosely", use.matchedLoosely);
      json.close('}');
    }
  }
  json.close(']');
}

void writeObject(JsonWriter& json, const Object& object, std::size_t number, const SceneMaterials& scene) {
  json.next();
  json.open('{');
  json.next("name");
  if (object.name) {
    appendString(json.text, wellFormedUtf8(*object.name));
  } else {
    json.text += "null";
  }
  writeBool(json, "mesh", object.mesh);
  const std::pair<std::string_view, std::uint64_t> counts[] = {
      {"firstVertex", object.firstVertex},   {"vertices", object.vertices},
      {"firstFace", object.firstFace},       {"faces", object.faces},
      {"firstMapping", object.firstMapping}, {"mapping", object.mapping}};
  for (const auto& [key, count] : counts) {
    writeNumber(json, key, static_cast<double>(count));
  }
  json.next("bounds");
  if (object.bounds) {
    json.open('{');
    writeFloats(json, "min", object.bounds->min);
    writeFloats(json, "max", object.bounds->max);
    json.close('}');
  } else {
    json.text += "null";
  }
  writeUses(json, number, scene);
  if (object.axes) {
    writeFloats(json, "axes", *object.axes);
  } else {
    json.next("axes");
    json.text += "null";
  }
  json.close('}');
}

void writeObjects(JsonWriter& json, const std::vector<Object>& objects, const SceneMaterials& scene) {
  json.open('[');
  for (std::size_t i = 0; i < objects.size(); ++i) {
    writeObject(json, objects[i], i, scene);
  }
  json.close(']');
}

constexpr std::string_view kMapNames[kMapKinds] = {"texture", "opacity", "bump", "specular", "reflection"};

std::string_view foundName(TextureFound found) {
  switch (found) {
    case TextureFound::missing:
      return "missing";
    case TextureFound::asStored:
      return "as stored";
    case TextureFound::otherCase:
      return "other case";
    case TextureFound::lastPart:
      return "last part";
    case TextureFound::notLookedUp:
      break;
  }
  return "not looked up";
}

void writeMap(JsonWriter& json, std::string_view kind, const TextureMap& map) {
  json.next(kind);
  json.open('{');
  writeText(json, "file", map.file);
  writeNumber(json, "amount", map.amount);
  writeNumber(json, "tiling", map.tiling);
  const std::pair<std::string_view, float> placement[] = {{"uScale", map.uScale},
                                                          {"vScale", map.vScale},
                                                          {"uOffset", map.uOffset},
                                                          {"vOffset", map.vOffset},
                                                          {"rotation", map.rotation}};
  for (const auto& [key, value] : placement) {
    writeNumber(json, key, value);
  }
  writeText(json, "found", foundName(map.found));
  writeBool(json, "outside", map.outside);
  json.next("path");
  if (map.path.empty()) {
    json.text += "null";
  } else {
    appendString(json.text, wellFormedUtf8(map.path));
  }
  json.close('}');
}

void writeMaterial(JsonWriter& json, const Material& material) {
  json.next();
  json.open('{');
  writeText(json, "name", material.name);
  writeFloats(json, "ambient", material.ambient);
  writeFloats(json, "diffuse", material.diffuse);
  writeFloats(json, "specular", material.specular);
  const std::pair<std::string_view, float> amounts[] = {{"shininess", material.shininess},
                                                        {"shininessStrength", material.shininessStrength},
                                                        {"transparency", material.transparency},
                                                        {"selfIllumination", material.selfIllumination},
                                                        {"wireSize", material.wireSize}};
  for (const auto& [key, value] : amounts) {
    writeNumber(json, key, value);
  }
  writeNumber(json, "shading", material.shading);
  writeBool(json, "twoSided", material.twoSided);
  writeBool(json, "wire", material.wire);
  json.next("maps");
  json.open('{');
  for (std::size_t kind = 0; kind < kMapKinds; ++kind) {
    if (material.maps[kind]) {
      writeMap(json, kMapNames[kind], *material.maps[kind]);
    }
  }
  json.close('}');
  json.close('}');
}

void writeWarnings(JsonWriter& json, const MaterialWarnings& warnings) {
  json.next("warnings");
  json.open('{');
  const std::pair<std::string_view, std::uint64_t> counts[] = {
      {"facesWithoutMaterial", warnings.facesWithoutMaterial},
      {"facesInSeveralGroups", warnings.facesInSeveralGroups},
      {"faceIndicesPastEnd", warnings.faceIndicesPastEnd},
      {"groupsNamingNoMaterial", warnings.groupsNamingNoMaterial},
      {"namesMatchedLoosely", warnings.namesMatchedLoosely},
      {"malformedChunks", warnings.malformedChunks}};
  for (const auto& [key, count] : counts) {
    writeNumber(json, key, static_cast<double>(count));
  }
  json.close('}');
}

}  // namespace

std::string wellFormedUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto byte = static_cast<std::uint8_t>(bytes[at]);
    if (byte < 0x80) {
      out += bytes[at++];
      continue;
    }
    const Lead lead = leadOf(byte);
    std::size_t end = at + 1;
    bool whole = lead.continuations > 0;
    for (int i = 0; whole && i < lead.continuations; ++i, ++end) {
      const std::uint8_t low = i == 0 ? lead.low : 0x80;
      const std::uint8_t high = i == 0 ? lead.high : 0xBF;
      whole = end < bytes.size() && static_cast<std::uint8_t>(bytes[end]) >= low &&
              static_cast<std::uint8_t>(bytes[end]) <= high;
    }
    if (whole) {
      out.append(bytes.substr(at, end - at));
      at = end;
    } else {
      // The bytes that began well stand for one U+FFFD; the byte that broke the sequence is read afresh.
      out += kReplacement;
      at = lead.continuations > 0 ? end - 1 : at + 1;
    }
  }
  return out;
}

std::string javaScriptNumber(double value) {
  if (value == 0) {
    return "0";  // -0 too
  }
  std::string text;
  if (value < 0) {
    text = "-";
    value = -value;
  }
  // The shortest digits that read back as the value, d.ddde±x.
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string_view scientific(buffer, static_cast<std::size_t>(end - buffer));
  const std::size_t e = scientific.find('e');
  std::string digits(scientific.substr(0, e));
  if (digits.size() > 1) {
    digits.erase(1, 1);  // the point
  }
  const int exponent = std::atoi(std::string(scientific.substr(e + 1)).c_str());
  const int k = static_cast<int>(digits.size());
  const int n = exponent + 1;  // where the point stands, counted from the first digit
  if (k <= n && n <= 21) {
    return text.append(digits).append(static_cast<std::size_t>(n - k), '0');
  }
  if (0 < n && n <= 21) {
    return text.append(digits, 0, static_cast<std::size_t>(n)).append(".").append(digits, static_cast<std::size_t>(n));
  }
  if (-6 < n && n <= 0) {
    return text.append("0.").append(static_cast<std::size_t>(-n), '0').append(digits);
  }
  text.append(digits, 0, 1);
  if (k > 1) {
    text.append(".").append(digits, 1);
  }
  return text.append(n - 1 >= 0 ? "e+" : "e-").append(std::to_string(std::abs(n - 1)));
}

std::string objectsJson(const std::vector<Object>& objects, const SceneMaterials& materials) {
  JsonWriter json;
  writeObjects(json, objects, materials);
  json.text += '\n';
  return json.text;
}

std::string materialsJson(const std::vector<Object>& objects, const SceneMaterials& materials) {
  JsonWriter json;
  json.open('{');
  json.next("objects");
  writeObjects(json, objects, materials);
  json.next("materials");
  json.open('[');
  for (const Material& material : materials.materials) {
    writeMaterial(json, material);
  }
  json.close(']');
  writeWarnings(json, materials.warnings);
  json.close('}');
  json.text += '\n';
  return json.text;
}

}  // namespace polymill
