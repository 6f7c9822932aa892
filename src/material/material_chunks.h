#pragma once

#include "chunk/chunk.h"
#include "material/material.h"
#include "material/sub_chunks.h"

namespace polymill {

// The material a material chunk (0xAFFF) defines, from its nested chunks;
// what is missing or malformed keeps its default.
Material readMaterial(SubChunks& chunks, const Chunk& material);

}  // namespace polymill
