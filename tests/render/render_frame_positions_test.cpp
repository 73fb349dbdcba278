// The moment of an animation korvane-cli render draws: the vertex positions the renderer
// handed to OpenGL for --sequence NAME --frame N are the mesh's own frame data for that frame,
// drawn in this process through EGL without any display server.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/preview/headless/egl_context.h"
#include "app/preview/offscreen_render.h"
#include "cli/render_options.h"
#include "cli/render_scene.h"
#include "demo/demo_writer.h"
#include "models/mesh_container.h"
#include "preview/preview.h"
#include "support/silent_dialogs.h"
#include "support/temp_dir.h"

namespace korvane {
namespace {

std::unique_ptr<OffscreenRenderer> EglRenderer(std::string& why) {
  try {
    return std::make_unique<OffscreenRenderer>(MakeEglContext());
  } catch (const OpenGLError& error) {
    why = error.what();
    return nullptr;
  }
}

TEST(RenderFramePositions, TheDrawnPoseIsTheMeshFrame) {
  std::string why;
  const std::unique_ptr<OffscreenRenderer> renderer = EglRenderer(why);
  if (!renderer) GTEST_SKIP() << "EGL gives no OpenGL context here: " << why;
  test::TempDir dir;
  const DemoOutput demo = WriteDemo(dir.File("home"));
  test::SilentDialogs dialogs;
  cli::RenderProject project(demo.Project, demo.ProgramFolder, dialogs);
  const TObjeto3D& mesh = project.ThePreview().PreviewMesh();

  const struct {
    const char* Sequence;
    int Frame;
    size_t MeshFrame;  // the sequences start at 0, 8 and 18
  } cases[] = {{"Breath1", 0, 0}, {"Breath1", 7, 7}, {"Wave", 3, 11}, {"Run", 11, 29}, {"", 5, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Sequence) + " " + std::to_string(c.Frame));
    cli::RenderOptions options;
    options.Sequence = c.Sequence;
    options.Frame = c.Frame;
    options.Output = dir.File("unused.png");
    int pictures = 0;
    project.ForEachPicture(options, [&](const std::string&) {
      ++pictures;
      renderer->Render(project.Scene(), 64, 80);
    });
    ASSERT_EQ(pictures, 1);
    const RenderFrame& drawn = renderer->LastFrame();
    ASSERT_GT(drawn.Count, 0u);
    const TFrame& frame = mesh.Frames().at(c.MeshFrame);
    size_t corners = 0;
    for (size_t a = 0; a < drawn.Count; ++a) {
      const ActorDrawItem& item = drawn.Actors[a];
      // The actor of texture slot k draws the faces of material k in face order.
      size_t face = 0;
      for (const TTriangle& t : mesh.Triangles()) {
        if (t.Material != item.ActorIndex) continue;
        ASSERT_LT(face, item.FaceCount);
        for (int corner = 0; corner < 3; ++corner) {
          const TVertex& v = frame.at(t.Vertex[corner]);
          const float* p = item.Positions.data() + face * 9 + static_cast<size_t>(corner) * 3;
          ASSERT_FLOAT_EQ(p[0], v.X) << "actor " << item.ActorIndex << " face " << face;
          ASSERT_FLOAT_EQ(p[1], v.Y);
          ASSERT_FLOAT_EQ(p[2], v.Z);
          ++corners;
        }
        ++face;
      }
      EXPECT_EQ(face, item.FaceCount);
    }
    EXPECT_EQ(corners, mesh.Triangles().size() * 3) << "every face of the mesh was drawn";
  }
}

}  // namespace
}  // namespace korvane
