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
// superRef: the parent class (an import or an export), 0 for none.
int32_t AddScriptClass(PackageBuilder& builder, std::string_view name,
                       const std::function<void(PropertyListWriter&)>& defaults,
                       int32_t superRef = 0);

}  // namespace korvane::test
