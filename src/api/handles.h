#pragma once

// What the C API's opaque handles hold.

#include <atomic>
#include <string>
#include <vector>

#include "app/run_request.h"
#include "polymill/polymill.h"

struct polymill_request {
  polymill::RunRequest run;
};

struct polymill_cancel {
  std::atomic<bool> triggered{false};
};
// The trigger is promised to a signal handler, where only a lock-free store is safe.
static_assert(std::atomic<bool>::is_always_lock_free);

struct polymill_result {
  polymill::RunOutcome outcome;
  std::vector<polymill_object> objects;  // views of outcome.objects
  std::string json;                      // the index as JSON, made on first use
  bool jsonMade = false;

  // Views of outcome.materials.
  std::vector<polymill_map> maps;
  std::vector<polymill_material> materials;
  std::vector<polymill_material_use> uses;
  polymill_material_warnings warnings{};
  std::string materialsJson;  // made on first use
  bool materialsJsonMade = false;
  std::vector<float> cornerNormals;  // made on first use
  bool cornerNormalsMade = false;
};
