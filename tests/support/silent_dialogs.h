// Dialogs that answer No to everything and show nothing, for fuzz targets and benchmarks.
#pragma once

#include "platform/silent_dialogs.h"

namespace korvane::test {

using SilentDialogs = korvane::SilentDialogs;

}  // namespace korvane::test
