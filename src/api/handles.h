#pragma once

// What the C API's opaque handles hold.

#include <string>
#include <vector>

#include "app/run_request.h"
#include "polymill/polymill.h"

struct polymill_request {
  polymill::RunRequest run;
};

struct polymill_result {
  polymill::RunOutcome outcome;
  std::vector<polymill_object> objects;  // views of outcome.objects
  std::string json;                      // the index as JSON, made on first use
  bool jsonMade = false;
};
