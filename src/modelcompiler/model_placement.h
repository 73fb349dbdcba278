// Where a new model extension puts its model in the preview: the scale and rotation that show
// a game mesh standing, facing the viewer and in the game's proportions, the offset that
// centres it, and camera presets that frame it.
//
// Game meshes are stored in the game's coordinates (Z up, facing +X, left-handed) with their
// own per-axis scale and a rotation of their own; the preview is right-handed with Y up and
// the viewer on +Z. The scene turns a model by Rx(-Pitch) * Rz(Roll) * Ry(Turn) after scaling
// it, so the placement found here is that decomposition.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "models/mesh_container.h"
#include "models/model_description.h"

namespace korvane {

// What a game mesh says about its own pose.
struct GameMeshPose {
  Vector3f Scale{1, 1, 1};
  std::array<int32_t, 3> Rotation{0, 0, 0};  // pitch, yaw, roll; 65536 is a full turn
  bool WideVertices = false;                 // 16-bit vertices (divided by 256 when read)
};

struct ModelPlacement {
  Vector3f Scale{1, 1, 1};
  float Pitch = 0;
  float Roll = 0;
  float Turn = 0;
  // The preview negates X of the mesh (and the model extension says "MirrorX=Yes").
  bool MirrorX = false;
};

// The placement of a game mesh. userMirror: the user asked for the mirror image (the mesh is
// then shown mirrored left to right, still standing and facing the viewer).
ModelPlacement GameMeshPlacement(const GameMeshPose& pose, bool userMirror);

// Row-major 3x3 of the scene's rotation and scale for a placement (mirror not included).
std::array<double, 9> PlacementMatrix(const ModelPlacement& placement);

// Reference view the presets are fitted to (the size korvane-cli render draws by default).
inline constexpr int kPresetViewWidth = 480;
inline constexpr int kPresetViewHeight = 640;

struct FittedView {
  Vector3f Offset;                     // moves the placed model's centre to the origin
  std::vector<TCameraPreset> Presets;  // Front, Side, Back, Head
};

// Offset and presets for a frame of the mesh as the preview will place it (mirrored when
// mirrorX): the model fills about 80 % of the reference view's height (or its width, when
// that is tighter) in "Front", "Side" and "Back"; "Head" looks at its top part from closer.
FittedView FitView(const TFrame& frame, const ModelPlacement& placement);

}  // namespace korvane
