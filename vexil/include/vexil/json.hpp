#pragma once
// nlohmann::json's default object keeps keys in ascending byte order, which event payloads rely on.
#include <nlohmann/json.hpp>

namespace vexil {
using Json = nlohmann::json;
}
