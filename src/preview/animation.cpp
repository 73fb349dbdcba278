/*
 * Turns a row of the animation list into playback state for all actors of the scene. Row 0 is the
 * "None" entry that FillAnimationList puts first, so row r stands for sequence r - 1; both
 * functions must keep that offset.
 */
#include "preview/animation.h"

namespace korvane {

int AnimationInterval(uint32_t rate) {
  if (rate == 0) rate = kDefaultAnimationRate;
  // Whole-number division: a rate of 30 gives 33 ms, and a rate above 1000 gives 0.
  return static_cast<int>(1000 / rate);
}

void FillAnimationList(SelectionList& list, const PreviewScene& scene) {
  list.Clear();
  list.Items.push_back(kNoAnimation);
  for (const ActorAnimation& animation : scene.Actor(1).Animations)
    list.Items.push_back(animation.Name);
  list.Selected = 0;
}

void ApplyAnimationSelection(PreviewScene& scene, const TObjeto3D& mesh, int row, bool stopped) {
  if (row <= 0) {
    scene.GLCadencer1.Enabled = false;
    for (SceneActor& actor : scene.Actors) {
      actor.AnimationMode = ActorAnimationMode::None;
      actor.SetCurrentFrame(static_cast<int>(mesh.CurrentFrame()));
    }
    return;
  }
  const int index = row - 1;
  for (SceneActor& actor : scene.Actors) actor.SwitchToAnimation(index);
  uint32_t rate = 0;
  // A row past the mesh's sequences leaves rate at 0, which becomes 1000 / 20 = 50 ms.
  if (index < static_cast<int>(mesh.Animations().size()))
    rate = TObjeto3D::SequenceRate(mesh.Animations()[static_cast<size_t>(index)].Value);
  const int interval = AnimationInterval(rate);
  for (SceneActor& actor : scene.Actors) {
    actor.Interval = interval;
    actor.AnimationMode = ActorAnimationMode::Loop;
  }
  scene.GLCadencer1.Enabled = !stopped;
}

void SetAnimationStopped(PreviewScene& scene, bool down) {
  scene.GLCadencer1.Enabled = !down;
}

}  // namespace korvane
