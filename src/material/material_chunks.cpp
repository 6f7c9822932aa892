/*
 * Decodes one material chunk into a Material: readMaterial walks its sub-chunks and readPart
 * dispatches each by id, so a later chunk of the same id replaces an earlier one, and anything
 * absent or unreadable keeps the defaults. Colours and percentages are nested chunks holding one
 * or more forms of a value, chosen by rank or by form; a map's nested chunks fill a TextureMap.
 */
#include "material/material_chunks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace polymill {

namespace {

enum MaterialChunk : std::uint16_t {
  NAME = 0xA000,
  AMBIENT = 0xA010,
  DIFFUSE = 0xA020,
  SPECULAR = 0xA030,
  SHININESS = 0xA040,
  SHININESS_STRENGTH = 0xA041,
  TRANSPARENCY = 0xA050,
  TWO_SIDED = 0xA081,
  SELF_ILLUMINATION = 0xA084,
  WIRE = 0xA085,
  WIRE_SIZE = 0xA087,
  SHADING = 0xA100,
  TEXTURE_MAP = 0xA200,
  SPECULAR_MAP = 0xA204,
  OPACITY_MAP = 0xA210,
  REFLECTION_MAP = 0xA220,
  BUMP_MAP = 0xA230,
};

enum MapChunk : std::uint16_t {
  FILE_NAME = 0xA300,
  TILING = 0xA351,
  U_SCALE = 0xA354,
  V_SCALE = 0xA356,
  U_OFFSET = 0xA358,
  V_OFFSET = 0xA35A,
  ROTATION = 0xA35C,
};

enum ValueChunk : std::uint16_t {
  COLOUR_FLOAT = 0x0010,
  COLOUR_24 = 0x0011,  // gamma-corrected
  LINEAR_COLOUR_24 = 0x0012,
  LINEAR_COLOUR_FLOAT = 0x0013,
  PERCENT_INT = 0x0030,    // int16, 0 to 100
  PERCENT_FLOAT = 0x0031,  // float, 0 to 1
};

// A value of the scene as a fraction 0 to 1; a NaN is no value.
std::optional<float> fraction(std::optional<float> value) {
  // NaN is rejected, while infinities clamp to 0 or 1.
  if (!value || std::isnan(*value)) {
    return std::nullopt;
  }
  return std::clamp(*value, 0.0F, 1.0F);
}

// A colour chunk may hold several forms of one colour: the linear ones are
// preferred, and of those the float, which is exact.
int rankOf(std::uint16_t id) {
  switch (id) {
    case LINEAR_COLOUR_FLOAT:
      return 4;
    case LINEAR_COLOUR_24:
      return 3;
    case COLOUR_FLOAT:
      return 2;
    case COLOUR_24:
      return 1;
    default:
      return 0;
  }
}

std::optional<Colour> colourAt(SubChunks& chunks, std::uint16_t id, std::uint64_t at, std::uint64_t end) {
  Colour colour{};
  const bool floats = id == COLOUR_FLOAT || id == LINEAR_COLOUR_FLOAT;
  for (std::size_t channel = 0; channel < 3; ++channel) {
    std::optional<float> value;
    if (floats) {
      value = fraction(chunks.f32(at + 4 * channel, end));
    } else if (const auto byte = chunks.u8(at + channel, end)) {
      // One byte a channel, scaled: 153 gives 0.6.
      value = static_cast<float>(*byte) / 255.0F;
    }
    // One unreadable channel drops the whole form, leaving the colour untouched.
    if (!value) {
      return std::nullopt;
    }
    colour[channel] = *value;
  }
  return colour;
}

void readColour(SubChunks& chunks, std::uint64_t begin, std::uint64_t end, Colour& colour) {
  // Only a form ranked above the best so far is read, so the outcome does not depend on order: a
  // COLOUR_24 then a LINEAR_COLOUR_FLOAT, or the reverse, both end with the linear float. A form
  // that fails to read leaves best alone, so a lower form may still be taken.
  int best = 0;
  chunks.each(begin, end, [&](std::uint16_t id, std::uint64_t at, std::uint64_t until) {
    const int rank = rankOf(id);
    if (rank > best) {
      if (const std::optional<Colour> read = colourAt(chunks, id, at, until)) {
        colour = *read;
        best = rank;
      }
    }
  });
}

// A percentage's value as a fraction, from whichever chunk holds it, the
// float form preferred where both are given.
class Percentage {
 public:
  explicit Percentage(float& value) : value_(value) {}

  void take(SubChunks& chunks, std::uint16_t id, std::uint64_t at, std::uint64_t end) {
    // Once a float is read it holds: an integer form before it is overwritten, and one after it is
    // ignored.
    if (id == PERCENT_FLOAT) {
      if (const auto read = fraction(chunks.f32(at, end))) {
        value_ = *read;
        fromFloat_ = true;
      }
    } else if (id == PERCENT_INT && !fromFloat_) {
      if (const auto read = chunks.u16(at, end)) {
        // The 16 bits are taken as signed, so 0xFFCE is -50 and clamps to 0, while 75 gives 0.75.
        value_ = std::clamp(static_cast<float>(static_cast<std::int16_t>(*read)) / 100.0F, 0.0F, 1.0F);
      }
    }
  }

 private:
  float& value_;
  bool fromFloat_ = false;
};

void readPercentage(SubChunks& chunks, std::uint64_t begin, std::uint64_t end, float& value) {
  Percentage percentage(value);
  chunks.each(begin, end,
              [&](std::uint16_t id, std::uint64_t at, std::uint64_t until) { percentage.take(chunks, id, at, until); });
}

void readFloat(SubChunks& chunks, std::uint64_t at, std::uint64_t end, float& value) {
  const std::optional<float> read = chunks.f32(at, end);
  // A non-finite float is counted as a fault and left out; an unreadable one leaves value as it
  // was, with no fault counted here.
  if (read && std::isfinite(*read)) {
    value = *read;
  } else if (read) {
    chunks.fault();
  }
}

TextureMap readMap(SubChunks& chunks, std::uint64_t begin, std::uint64_t end) {
  TextureMap map;
  // The map's own percentage chunks set its amount, which stays 1 without them.
  Percentage amount(map.amount);
  chunks.each(begin, end, [&](std::uint16_t id, std::uint64_t at, std::uint64_t until) {
    switch (id) {
      case FILE_NAME:
        // An unreadable name leaves the file empty.
        map.file = chunks.text(at, until).value_or("");
        break;
      case TILING:
        map.tiling = chunks.u16(at, until).value_or(map.tiling);
        break;
      case U_SCALE:
        readFloat(chunks, at, until, map.uScale);
        break;
      case V_SCALE:
        readFloat(chunks, at, until, map.vScale);
        break;
      case U_OFFSET:
        readFloat(chunks, at, until, map.uOffset);
        break;
      case V_OFFSET:
        readFloat(chunks, at, until, map.vOffset);
        break;
      case ROTATION:
        readFloat(chunks, at, until, map.rotation);
        break;
      default:
        // Other ids go to the percentage, which ignores all but its two forms.
        amount.take(chunks, id, at, until);
        break;
    }
  });
  return map;
}

std::optional<MapKind> mapKindOf(std::uint16_t id) {
  switch (id) {
    case TEXTURE_MAP:
      return MapKind::texture;
    case OPACITY_MAP:
      return MapKind::opacity;
    case BUMP_MAP:
      return MapKind::bump;
    case SPECULAR_MAP:
      return MapKind::specular;
    case REFLECTION_MAP:
      return MapKind::reflection;
    default:
      return std::nullopt;
  }
}

void readPart(SubChunks& chunks, Material& material, std::uint16_t id, std::uint64_t at, std::uint64_t end) {
  switch (id) {
    case NAME:
      material.name = chunks.text(at, end).value_or("");
      return;
    case AMBIENT:
      return readColour(chunks, at, end, material.ambient);
    case DIFFUSE:
      return readColour(chunks, at, end, material.diffuse);
    case SPECULAR:
      return readColour(chunks, at, end, material.specular);
    case SHININESS:
      return readPercentage(chunks, at, end, material.shininess);
    case SHININESS_STRENGTH:
      return readPercentage(chunks, at, end, material.shininessStrength);
    case TRANSPARENCY:
      return readPercentage(chunks, at, end, material.transparency);
    case SELF_ILLUMINATION:
      return readPercentage(chunks, at, end, material.selfIllumination);
    case TWO_SIDED:
      // These flags are set by the chunk's presence alone; its contents are not read.
      material.twoSided = true;
      return;
    case WIRE:
      material.wire = true;
      return;
    case WIRE_SIZE:
      return readFloat(chunks, at, end, material.wireSize);
    case SHADING:
      // Any 16-bit value is kept as read; an unreadable one keeps the current shading.
      material.shading = chunks.u16(at, end).value_or(static_cast<std::uint16_t>(material.shading));
      return;
    default:
      if (const std::optional<MapKind> kind = mapKindOf(id)) {
        // A repeated map chunk replaces the earlier map whole, its defaults restored.
        material.maps[static_cast<std::size_t>(*kind)] = readMap(chunks, at, end);
      }
      return;
  }
}

}  // namespace

Material readMaterial(SubChunks& chunks, const Chunk& chunk) {
  Material material;
  // Sub-chunks start after this chunk's header and end at its stated length.
  const std::uint64_t begin = std::uint64_t{chunk.start} + kHeaderSize;
  chunks.each(begin, std::uint64_t{chunk.start} + chunk.length,
              [&](std::uint16_t id, std::uint64_t at, std::uint64_t end) { readPart(chunks, material, id, at, end); });
  return material;
}

}  // namespace polymill
