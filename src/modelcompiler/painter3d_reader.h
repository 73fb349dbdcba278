// Painter 3D files (".p3d"), a text format: meshes ("TriM") with a vertex block ("Coor"), a
// texture coordinate block ("UVCo") and one block per triangle ("MshT"). Numbers always use
// "." as the decimal separator, whatever the user's locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "modelcompiler/model_source.h"
#include "models/mesh_container.h"

namespace korvane {

inline constexpr std::string_view kPainter3DFirstLine = "Voodoo Ascii File";

// True when the first line is exactly the format's identifier line.
bool IsPainter3DFile(std::string_view text);

// "Painter3D model", "Triangles = " triangle blocks of mesh 0, "Meshes    = N"; max N - 1.
ModelFileInfo ReadPainter3DInfo(std::string_view text);

// Fills mesh (cleared first) from mesh number meshIndex: its vertices, its texture coordinates
// as (U, 1 - V), one triangle per triangle block (its first three corners), material 0.
// Throws ModelFileError naming the file and the line of a number that cannot be read.
void ReadPainter3DMesh(std::string_view text, uint32_t meshIndex, TObjeto3D& mesh,
                       std::string_view file);

// The format has no materials: SKIN0 to SKIN3 by the texture quadrant of each triangle's first
// corner, every texture coordinate then stretched from its quadrant over the whole texture.
void RecreatePainter3DMaterials(TObjeto3D& mesh);

}  // namespace korvane
