// Script classes written byte by byte for package tests: a short script that a reader walks
// before the class defaults the test states.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "support/package/package_builder.h"

namespace korvane::test {

// Adds a class export named `name` (class reference 0) whose code is a virtual call with two
// empty arguments, followed by the defaults `defaults` writes (the closing "None" is added).
int32_t AddScriptClass(PackageBuilder& builder, std::string_view name,
                       const std::function<void(PropertyListWriter&)>& defaults);

}  // namespace korvane::test
