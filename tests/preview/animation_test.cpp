/*
 * Drives scene actors through time by hand and checks which frames they show and how they blend,
 * then checks how one choice in the animation list is carried to the whole scene. Advance takes
 * seconds while an actor's Interval is in milliseconds.
 */
#include "preview/animation.h"

#include <gtest/gtest.h>

#include "preview/scene.h"

namespace korvane {
namespace {

// One face is 3 vertices of 3 coordinates, hence 9 floats a frame. Each position coordinate equals
// its frame number, so an interpolated value tells directly which frames were mixed and how much.
SceneActor ActorWithFrames(size_t frames) {
  SceneActor actor;
  actor.Mesh.FaceCount = 1;
  actor.Mesh.FrameCount = frames;
  for (size_t f = 0; f < frames; ++f)
    for (int i = 0; i < 9; ++i) {
      actor.Mesh.Positions.push_back(static_cast<float>(f));
      actor.Mesh.Normals.push_back(i % 3 == 2 ? 1.0f : 0.0f);
    }
  actor.Interval = 100;
  actor.AnimationMode = ActorAnimationMode::Loop;
  return actor;
}

TEST(Animation, IntervalsFromRates) {
  // The interval is 1000 divided by the rate, rounded down: 1000 / 30 gives 33 and 1000 / 255
  // gives 3. A rate of 0 gives 50, the same as a rate of 20.
  EXPECT_EQ(AnimationInterval(20), 50);
  EXPECT_EQ(AnimationInterval(30), 33);
  EXPECT_EQ(AnimationInterval(0), 50);
  EXPECT_EQ(AnimationInterval(255), 3);
}

TEST(Animation, LoopsOverTheSequenceAndBlendsFrames) {
  SceneActor actor = ActorWithFrames(10);
  // The numbers are the first and last frame, both included.
  actor.Animations = {{"Walk", 4, 6}, {"Spilled", 8, 7}, {"Beyond", 8, 20}};
  ASSERT_TRUE(actor.SwitchToAnimation(0));
  EXPECT_EQ(actor.CurrentFrame, 4);
  // 0.25 s at 100 ms a frame is 2.5 frames: from 4 to 6, then halfway back to 4, so the blend is
  // 5.
  actor.Advance(0.25);
  EXPECT_EQ(actor.CurrentFrame, 6);
  EXPECT_EQ(actor.NextFrame, 4);
  std::vector<float> positions, normals;
  actor.Interpolate(positions, normals);
  EXPECT_FLOAT_EQ(positions[0], 6 * 0.5f + 4 * 0.5f);
  EXPECT_FLOAT_EQ(normals[2], 1.0f);
  actor.Advance(3600);  // a long pause costs no long loop
  EXPECT_GE(actor.CurrentFrame, 4);
  EXPECT_LE(actor.CurrentFrame, 6);

  // A sequence whose frame count spilled away plays its first frame alone; one reaching
  // beyond the mesh stops at its last frame.
  ASSERT_TRUE(actor.SwitchToAnimation(1));
  actor.Advance(0.55);
  EXPECT_EQ(actor.CurrentFrame, 8);
  ASSERT_TRUE(actor.SwitchToAnimation(2));
  // 1.5 frames into the loop of 8 and 9 shows 9. Time left over from before the switch must not
  // count: another 0.05 s would make 2 frames and land on 8.
  actor.Advance(0.15);
  EXPECT_EQ(actor.CurrentFrame, 9);
  actor.Advance(0.1);
  EXPECT_EQ(actor.CurrentFrame, 8);

  EXPECT_FALSE(actor.SwitchToAnimation(3));
  EXPECT_EQ(actor.CurrentAnimation, 2);

  actor.AnimationMode = ActorAnimationMode::None;
  actor.SetCurrentFrame(40);
  EXPECT_EQ(actor.CurrentFrame, 9);
  actor.Advance(1);
  EXPECT_EQ(actor.CurrentFrame, 9);
  actor.Interpolate(positions, normals);
  EXPECT_FLOAT_EQ(positions[8], 9);
}

TEST(Animation, SelectionRuleOnAllActors) {
  PreviewScene scene;
  TObjeto3D mesh;
  for (int f = 0; f < 6; ++f) mesh.AddFrame();
  mesh.AddAnimation("Run", 1, 3, 30);
  mesh.SetCurrentFrame(5);
  for (int k = 1; k <= 8; ++k) {
    scene.Actor(k) = ActorWithFrames(6);
    scene.Actor(k).AnimationMode = ActorAnimationMode::None;
    if (k != 8) scene.Actor(k).Animations = {{"Run", 1, 3}};
  }
  scene.Actor(8).SetCurrentFrame(4);
  // Row 0 of the list is None, so 1 means Run. Its rate of 30 gives the interval of 33, which
  // reaches actor 8 too.
  ApplyAnimationSelection(scene, mesh, 1, false);
  EXPECT_TRUE(scene.GLCadencer1.Enabled);
  EXPECT_EQ(scene.Actor(1).CurrentFrame, 1);
  EXPECT_EQ(scene.Actor(8).CurrentFrame, 4);  // without the animation it keeps its frame
  EXPECT_EQ(scene.Actor(8).Interval, 33);
  EXPECT_EQ(scene.Actor(8).AnimationMode, ActorAnimationMode::Loop);

  // With no row chosen the clock stops and the actors take the mesh's current frame, 5.
  ApplyAnimationSelection(scene, mesh, -1, false);
  EXPECT_FALSE(scene.GLCadencer1.Enabled);
  for (const SceneActor& actor : scene.Actors) EXPECT_EQ(actor.CurrentFrame, 5);

  SelectionList list;
  FillAnimationList(list, scene);
  EXPECT_EQ(list.Items, (std::vector<std::string>{"None", "Run"}));
  EXPECT_EQ(list.Selected, 0);
}

}  // namespace
}  // namespace korvane
