// Animation playback of the section actors: the animation list, the rule a choice in it
// runs ("None" shows the rest frame and stops the cadencer, a sequence loops at its rate),
// and the "Stopped" button.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "models/mesh_container.h"
#include "preview/scene.h"
#include "preview/selection_list.h"

namespace korvane {

inline constexpr const char* kNoAnimation = "None";
// Frames per second of a sequence whose rate byte is 0.
inline constexpr uint32_t kDefaultAnimationRate = 20;

// Milliseconds per frame: 1000 / rate in whole numbers (a rate of 0 counts as 20).
int AnimationInterval(uint32_t rate);

// "None", then the animation names of Actor1 in order.
void FillAnimationList(SelectionList& list, const PreviewScene& scene);

// The rule for a chosen row: 0 or below stops every actor on the mesh's rest frame and
// disables the cadencer; a row r >= 1 switches each actor to its animation r - 1 (an actor
// without one keeps its current one), sets their interval from that sequence's rate, loops
// them and enables the cadencer unless stopped.
void ApplyAnimationSelection(PreviewScene& scene, const TObjeto3D& mesh, int row, bool stopped);

// A click on "Stopped": the cadencer runs only while the button is up.
void SetAnimationStopped(PreviewScene& scene, bool down);

}  // namespace korvane
