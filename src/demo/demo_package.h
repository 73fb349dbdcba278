// The demo figure as a game mesh package: one LodMesh export, laid out as the package reader
// reads meshes, so the preview and the model compiler open it like any game's player mesh.
#pragma once

#include <cstdint>
#include <vector>

#include "demo/demo_figure.h"

namespace korvane {

inline constexpr uint16_t kDemoPackageVersion = 69;

// The LodMesh object's data. serialOffsets are relative to the data's start (the package
// writer makes them absolute); their positions inside the data go into offsetFields.
std::vector<uint8_t> DemoLodMeshData(const DemoFigure& figure, int32_t noneName,
                                     const std::vector<int32_t>& sequenceNames,
                                     const std::vector<int32_t>& groupNames,
                                     std::vector<size_t>& offsetFields);

// The whole package file "KorvaneDemo.u" with the mesh export kDemoMeshName.
std::vector<uint8_t> BuildDemoMeshPackage(const DemoFigure& figure);

}  // namespace korvane
