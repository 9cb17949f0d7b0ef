#pragma once
#include <string>
#include <string_view>

#include "vexil/json.hpp"

namespace vexil {

// The JSON reader's words for a value of the wrong type:
// "invalid type: string \"1\", expected u32".
std::string json_wrong_type(const Json& value, std::string_view expected);

}  // namespace vexil
