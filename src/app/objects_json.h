#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "material/material.h"
#include "polymill/polymill.h"

namespace polymill {

// The object index as JSON, as JavaScript's JSON.stringify(index, null, 1)
// writes it, with a newline after: one space of indent a level, names as a
// web browser's decoder reads their bytes, numbers as JavaScript prints them
// (bounds that are not finite as null). The page's NAME.objects.json, the
// npm package's and the command's are the same text.
// Each object also lists the materials its faces use (-1 for faces without
// one), with their names, where their faces start in the faces by material,
// and their face counts, and its local axes (null when the scene gives none).
std::string objectsJson(const std::vector<Object>& objects, const SceneMaterials& materials = {});

// The objects as objectsJson gives them, the material table and the warnings
// of their resolution, as one JSON object.
std::string materialsJson(const std::vector<Object>& objects, const SceneMaterials& materials);

}  // namespace polymill
