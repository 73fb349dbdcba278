/*
 * Builds an animated box figure from constant tables and turns it into the preview's mesh form.
 * BuildDemoFigure walks the boxes once for panels, wedges, faces and the list of distinct
 * vertices, then appends one packed copy of those vertices per frame, so all frames share topology
 * and texture coordinates. Each frame goes from a time to joint angles, through JointPoses to one
 * pose per joint, and from there to positions. DemoFigureMesh reads positions back through the
 * packed form and so shows its rounding.
 */
#include "demo/demo_figure.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <stdexcept>
#include <tuple>

namespace korvane {

namespace {

struct Vec3 {
  double X = 0, Y = 0, Z = 0;
};

// Rotation and translation of a joint in the figure's space.
struct Pose {
  std::array<double, 9> M{1, 0, 0, 0, 1, 0, 0, 0, 1};  // row-major
  Vec3 T;

  Vec3 Apply(Vec3 v) const {
    return {M[0] * v.X + M[1] * v.Y + M[2] * v.Z + T.X, M[3] * v.X + M[4] * v.Y + M[5] * v.Z + T.Y,
            M[6] * v.X + M[7] * v.Y + M[8] * v.Z + T.Z};
  }
};

// Row-major product a * b; as a rotation it applies b first and then a, so swapping the arguments
// changes the pose.
std::array<double, 9> Multiply(const std::array<double, 9>& a, const std::array<double, 9>& b) {
  std::array<double, 9> r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) r[i * 3 + j] += a[i * 3 + k] * b[k * 3 + j];
  return r;
}

// Rotation about X (a positive angle turns +Y towards +Z), then about Z (+X towards +Y).
std::array<double, 9> Rotation(double pitchDegrees, double rollDegrees) {
  const double p = pitchDegrees * std::numbers::pi / 180, r = rollDegrees * std::numbers::pi / 180;
  const std::array<double, 9> rx{1, 0,           0,          0, std::cos(p), -std::sin(p),
                                 0, std::sin(p), std::cos(p)};
  const std::array<double, 9> rz{
      std::cos(r), -std::sin(r), 0, std::sin(r), std::cos(r), 0, 0, 0, 1};
  // Pitch acts first, then roll. A limb hanging along -Y swings to the front (+Z) with a negative
  // pitch and towards +X with a positive roll.
  return Multiply(rz, rx);
}

// The values index kJoints, the Pitch and Roll arrays and the result of JointPoses, so this order
// and the rows of kJoints must change together. A parent has to come before its children, because
// JointPoses makes a single ascending pass.
enum Joint : int {
  kRoot,
  kTorso,
  kNeck,
  kUpperArmL,
  kUpperArmR,
  kForearmL,
  kForearmR,
  kHandL,
  kHandR,
  kThighL,
  kThighR,
  kShinL,
  kShinR,
  kFootL,
  kFootR,
  kJointCount
};

// One row per Joint value. Too few rows would still compile: std::array zero-fills the rest, which
// hangs a forgotten joint on the root at its origin.
struct JointDef {
  int Parent;
  Vec3 Pivot;  // in the parent's space
};

// Left is the figure's own left, which the viewer sees on the right (+X).
const std::array<JointDef, kJointCount> kJoints = {{
    {-1, {0, 0, 0}},       // root, at the hips
    {kRoot, {0, 4, 0}},    // torso
    {kTorso, {0, 52, 0}},  // neck
    {kTorso, {31, 48, 0}},
    {kTorso, {-31, 48, 0}},
    {kUpperArmL, {0, -32, 0}},
    {kUpperArmR, {0, -32, 0}},
    {kForearmL, {0, -28, 0}},
    {kForearmR, {0, -28, 0}},
    {kRoot, {10, -6, 0}},
    {kRoot, {-10, -6, 0}},
    {kThighL, {0, -44, 0}},
    {kThighR, {0, -44, 0}},
    {kShinL, {0, -42, 0}},
    {kShinR, {0, -42, 0}},
}};

struct BoxDef {
  const char* Name;
  int Material;
  int Joint;
  Vec3 Min, Max;  // in the joint's space
  int Steps;      // subdivisions of each side
  DemoRect Cell;  // the box's share of its material's texture
};

// Row order fixes the order of vertices, wedges, faces and panels. The cells of each material fill
// its 256 x 256 texture without overlap, so a new box needs space taken from an existing cell.
const BoxDef kBoxes[] = {
    {"torso", kDemoBody, kTorso, {-24, 0, -12}, {24, 52, 12}, 2, {0, 0, 256, 128}},
    {"upperarm.l",
     kDemoBody,
     kUpperArmL,
     {-5.5, -32, -5.5},
     {5.5, 0, 5.5},
     1,
     {128, 128, 256, 176}},
    {"upperarm.r", kDemoBody, kUpperArmR, {-5.5, -32, -5.5}, {5.5, 0, 5.5}, 1, {0, 128, 128, 176}},
    {"forearm.l", kDemoBody, kForearmL, {-5, -28, -5}, {5, 0, 5}, 1, {128, 176, 256, 216}},
    {"forearm.r", kDemoBody, kForearmR, {-5, -28, -5}, {5, 0, 5}, 1, {0, 176, 128, 216}},
    {"hand.l", kDemoBody, kHandL, {-4, -12, -4.5}, {4, 0, 4.5}, 1, {128, 216, 256, 256}},
    {"hand.r", kDemoBody, kHandR, {-4, -12, -4.5}, {4, 0, 4.5}, 1, {0, 216, 128, 256}},
    {"head", kDemoHead, kNeck, {-13, 8, -14}, {13, 40, 14}, 2, {0, 0, 256, 192}},
    {"neck", kDemoHead, kNeck, {-6, 0, -6}, {6, 8, 6}, 1, {0, 192, 256, 256}},
    {"pelvis", kDemoLegs, kRoot, {-20, -12, -10}, {20, 6, 10}, 2, {0, 0, 256, 64}},
    {"thigh.l", kDemoLegs, kThighL, {-7.5, -44, -7.5}, {7.5, 0, 7.5}, 1, {128, 64, 256, 144}},
    {"thigh.r", kDemoLegs, kThighR, {-7.5, -44, -7.5}, {7.5, 0, 7.5}, 1, {0, 64, 128, 144}},
    {"shin.l", kDemoLegs, kShinL, {-6, -42, -6}, {6, 0, 6}, 1, {128, 144, 256, 216}},
    {"shin.r", kDemoLegs, kShinR, {-6, -42, -6}, {6, 0, 6}, 1, {0, 144, 128, 216}},
    {"foot.l", kDemoLegs, kFootL, {-7, -8, -6}, {7, 0, 16}, 1, {128, 216, 256, 256}},
    {"foot.r", kDemoLegs, kFootR, {-7, -8, -6}, {7, 0, 16}, 1, {0, 216, 128, 256}},
};

constexpr DemoSide kSides[] = {DemoSide::Front, DemoSide::Right, DemoSide::Back,
                               DemoSide::Left,  DemoSide::Top,   DemoSide::Bottom};

// A cell holds its box's six sides in two rows of three: front, right, back over left, top,
// bottom, each inset so neighbouring sides never share texels.
DemoRect SideRect(const DemoRect& cell, DemoSide side) {
  // Both tables are indexed by the numeric value of DemoSide and rely on its order.
  static constexpr int kColumn[] = {0, 1, 2, 0, 1, 2};
  static constexpr int kRow[] = {0, 0, 0, 1, 1, 1};
  const int s = static_cast<int>(side);
  const int w = cell.X1 - cell.X0, h = cell.Y1 - cell.Y0;
  // Multiplying before dividing gives neighbouring sides the same boundary. For the torso cell {0,
  // 0, 256, 128}, Right gets x from 256 / 3 = 85 to 512 / 3 = 170 and y from 0 to 64; the inset
  // leaves {87, 2, 168, 62}.
  const int x0 = cell.X0 + w * kColumn[s] / 3, x1 = cell.X0 + w * (kColumn[s] + 1) / 3;
  const int y0 = cell.Y0 + h * kRow[s] / 2, y1 = cell.Y0 + h * (kRow[s] + 1) / 2;
  return {x0 + 2, y0 + 2, x1 - 2, y1 - 2};
}

// The box lattice point of grid point (i, j) of a side with n steps: i runs left to right and
// j top to bottom as the side is seen from outside.
std::array<int, 3> LatticePoint(DemoSide side, int i, int j, int n) {
  // Adjacent sides must yield the same points along their common edge, or vertices would not be
  // shared there. With n = 2, Front's right column (i = 2) and Right's left column (i = 0) both
  // give {2, 2 - j, 2}.
  switch (side) {
    case DemoSide::Front:
      return {i, n - j, n};
    case DemoSide::Back:
      return {n - i, n - j, 0};
    case DemoSide::Right:
      return {n, n - j, n - i};
    case DemoSide::Left:
      return {0, n - j, i};
    case DemoSide::Top:
      return {i, n, j};
    case DemoSide::Bottom:
      return {i, 0, n - j};
  }
  return {0, 0, 0};
}

// Joint angles of one frame: pitch (about X) and roll (about Z) per joint, the root's lift
// and the chest's breathing swell.
struct FramePose {
  std::array<double, kJointCount> Pitch{};
  std::array<double, kJointCount> Roll{};
  double Lift = 0;
  double Swell = 0;
};

// At t = 0 only the forearms' bend of -4 degrees remains. At t = 0.25 the chest is 3 percent
// wider, the root 0.5 higher and the head tipped back by 2 degrees.
FramePose BreathPose(double t) {
  const double s = std::sin(2 * std::numbers::pi * t);
  FramePose p;
  p.Swell = 0.03 * s;
  p.Lift = 0.5 * s;
  p.Pitch[kNeck] = -2 * s;
  p.Roll[kUpperArmL] = 2.5 * s;
  p.Roll[kUpperArmR] = -2.5 * s;
  p.Pitch[kForearmL] = p.Pitch[kForearmR] = -4 - 2 * s;
  return p;
}

// The roll of -150 holds the right arm up and outwards. Forearm and hand swing in phase and their
// rolls add up, to 28 + 10 = 38 degrees at the peak.
FramePose WavePose(double t) {
  const double s = std::sin(2 * std::numbers::pi * t);
  FramePose p;
  p.Roll[kUpperArmR] = -150;
  p.Roll[kForearmR] = 28 * s;
  p.Roll[kHandR] = 10 * s;
  p.Pitch[kForearmL] = -4;
  p.Roll[kNeck] = 6 + 3 * s;
  p.Roll[kTorso] = 2;
  return p;
}

// Adding 0.5 to t flips the signs of s and c, so the legs move half a cycle apart. Each arm swings
// against the thigh on its own side. The shins stay between 8 and 72 degrees, so a knee never
// bends forwards.
FramePose RunPose(double t) {
  const double a = 2 * std::numbers::pi * t, s = std::sin(a), c = std::cos(a);
  FramePose p;
  p.Pitch[kTorso] = 10;
  p.Pitch[kNeck] = -6;
  p.Pitch[kThighL] = -40 * s;
  p.Pitch[kThighR] = 40 * s;
  p.Pitch[kShinL] = 40 - 32 * c;
  p.Pitch[kShinR] = 40 + 32 * c;
  p.Pitch[kFootL] = -10 + 10 * c;
  p.Pitch[kFootR] = -10 - 10 * c;
  p.Pitch[kUpperArmL] = 35 * s;
  p.Pitch[kUpperArmR] = -35 * s;
  p.Pitch[kForearmL] = p.Pitch[kForearmR] = -70;
  p.Roll[kUpperArmL] = 8;
  p.Roll[kUpperArmR] = -8;
  // Two rises per cycle: 3 at t = 0 and 0.5, and 0 at 0.25 and 0.75, when the thighs are furthest
  // apart.
  p.Lift = 3 * std::abs(std::cos(a));
  return p;
}

// Turns each joint's local rotation and pivot into a pose in the figure's space by chaining it to
// its parent's finished pose. With no angles, lift or swell, the torso lands at Y 4 and the neck
// at 4 + 52 = 56.
std::array<Pose, kJointCount> JointPoses(const FramePose& frame) {
  std::array<Pose, kJointCount> poses;
  for (int j = 0; j < kJointCount; ++j) {
    const JointDef& def = kJoints[static_cast<size_t>(j)];
    Pose local;
    local.M = Rotation(frame.Pitch[static_cast<size_t>(j)], frame.Roll[static_cast<size_t>(j)]);
    local.T = def.Pivot;
    if (j == kRoot) local.T.Y += frame.Lift;
    // The torso box does not grow in height, but the neck and shoulders rise with the breath, by
    // at most 0.03 * 20 = 0.6.
    if (j == kNeck || j == kUpperArmL || j == kUpperArmR) local.T.Y += frame.Swell * 20;
    if (def.Parent < 0) {
      poses[static_cast<size_t>(j)] = local;
    } else {
      const Pose& parent = poses[static_cast<size_t>(def.Parent)];
      Pose world;
      world.M = Multiply(parent.M, local.M);
      world.T = parent.Apply(local.T);
      poses[static_cast<size_t>(j)] = world;
    }
  }
  return poses;
}

uint8_t TexelByte(int v) {
  return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

}  // namespace

uint32_t PackDemoVertex(float x, float y, float z) {
  // X and Y in eighths from -127.875 to 128, Z in quarters from -127.75 to 128.
  auto eighths = [](float v) {
    int q =
        static_cast<int>(std::nearbyint(std::clamp(static_cast<double>(v), -127.875, 128.0) * 8));
    // Negative values are stored modulo 2048: -1.0 becomes -8 and then 2040. With the lower limit
    // at -127.875, the code 1024 arises only from +128.
    return static_cast<uint32_t>(q < 0 ? q + 2048 : q) & 0x7FF;
  };
  int qz = static_cast<int>(std::nearbyint(std::clamp(static_cast<double>(z), -127.75, 128.0) * 4));
  const uint32_t ez = static_cast<uint32_t>(qz < 0 ? qz + 1024 : qz) & 0x3FF;
  return eighths(x) | (eighths(y) << 11) | (ez << 22);
}

// The vertex check matters even inside the array: a number past FrameVertexCount could otherwise
// return a point of a later frame.
UTMeshVector DemoFigure::Vertex(int32_t frame, int32_t vertex) const {
  if (frame < 0 || frame >= FrameCount || vertex < 0 || vertex >= FrameVertexCount)
    throw std::out_of_range("DemoFigure: vertex outside the frames");
  return DecodePackedVertex(
      PackedVertices[static_cast<size_t>(frame) * static_cast<size_t>(FrameVertexCount) +
                     static_cast<size_t>(vertex)]);
}

UTMeshVector DemoFigure::WedgePosition(int32_t frame, int32_t wedge) const {
  return Vertex(frame, Wedges.at(static_cast<size_t>(wedge)).VertexIndex);
}

DemoFigure BuildDemoFigure() {
  DemoFigure figure;
  figure.MaterialNames = {"Body", "Head", "Legs"};
  for (int m = 0; m < kDemoMaterialCount; ++m) figure.Materials.push_back({0, m});

  // Vertices are shared inside a box: (box, lattice point) -> index.
  struct BoxVertex {
    size_t Box;
    std::array<int, 3> Lattice;
  };
  std::vector<BoxVertex> vertices;
  std::map<std::tuple<size_t, int, int, int>, int32_t> vertexIndex;
  // Returns the index of a lattice point, adding it on first use. The box number is in the key
  // because lattice coordinates repeat from box to box. A 2-step box has 6 * 9 = 54 wedges but
  // only 26 vertices, as its centre is never asked for.
  auto vertexOf = [&](size_t box, const std::array<int, 3>& p) {
    auto key = std::make_tuple(box, p[0], p[1], p[2]);
    auto it = vertexIndex.find(key);
    if (it != vertexIndex.end()) return it->second;
    const auto index = static_cast<int32_t>(vertices.size());
    vertices.push_back({box, p});
    vertexIndex.emplace(key, index);
    return index;
  };

  for (size_t b = 0; b < std::size(kBoxes); ++b) {
    const BoxDef& box = kBoxes[b];
    const int n = box.Steps;
    for (DemoSide side : kSides) {
      const DemoRect rect = SideRect(box.Cell, side);
      figure.Panels.push_back({box.Material, box.Name, side, rect});
      // Wedges of the side's grid, row by row.
      const auto first = static_cast<int32_t>(figure.Wedges.size());
      for (int j = 0; j <= n; ++j) {
        for (int i = 0; i <= n; ++i) {
          UTMeshWedge w;
          w.VertexIndex = vertexOf(b, LatticePoint(side, i, j, n));
          // X1 is exclusive, so the last column lands on X1 - 1. X0 = 87, X1 = 168 and n = 2 give
          // 87, 127 and 167.
          w.U = TexelByte(rect.X0 + (rect.X1 - 1 - rect.X0) * i / n);
          w.V = TexelByte(rect.Y0 + (rect.Y1 - 1 - rect.Y0) * j / n);
          figure.Wedges.push_back(w);
        }
      }
      auto at = [&](int i, int j) { return first + j * (n + 1) + i; };
      for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
          // Counter-clockwise seen from outside, so (p2 - p1) x (p3 - p1) points outwards.
          figure.Faces.push_back({{at(i, j), at(i, j + 1), at(i + 1, j + 1)}, box.Material});
          figure.Faces.push_back({{at(i, j), at(i + 1, j + 1), at(i + 1, j)}, box.Material});
        }
      }
    }
  }
  // Vertex steps through PackedVertices by this count, so no vertex may be added once frames are
  // being written.
  figure.FrameVertexCount = static_cast<int32_t>(vertices.size());

  struct SequenceDef {
    const char* Name;
    const char* Group;
    int Frames;
    float Rate;
    FramePose (*PoseAt)(double);
  };
  const SequenceDef sequences[] = {
      {"Breath1", "Waiting", 8, 8.0f, BreathPose},
      {"Wave", "Gesture", 10, 10.0f, WavePose},
      {"Run", "None", 12, 15.0f, RunPose},
  };
  for (const SequenceDef& seq : sequences) {
    // FrameCount is still the running total here and so gives the first frame of the new sequence:
    // 0, 8 and 18.
    figure.Sequences.push_back({seq.Name, seq.Group, figure.FrameCount, seq.Frames, seq.Rate});
    for (int k = 0; k < seq.Frames; ++k) {
      // The time stops short of 1, where the pose would repeat the one at 0, so the loop closes
      // without a doubled frame.
      const FramePose framePose = seq.PoseAt(static_cast<double>(k) / seq.Frames);
      const auto poses = JointPoses(framePose);
      for (const BoxVertex& v : vertices) {
        const BoxDef& box = kBoxes[v.Box];
        Vec3 local;
        const double f[3] = {static_cast<double>(v.Lattice[0]) / box.Steps,
                             static_cast<double>(v.Lattice[1]) / box.Steps,
                             static_cast<double>(v.Lattice[2]) / box.Steps};
        local.X = box.Min.X + (box.Max.X - box.Min.X) * f[0];
        local.Y = box.Min.Y + (box.Max.Y - box.Min.Y) * f[1];
        local.Z = box.Min.Z + (box.Max.Z - box.Min.Z) * f[2];
        if (box.Joint == kTorso) {
          // The chest swells in width and depth as the figure breathes.
          local.X *= 1 + framePose.Swell;
          local.Z *= 1 + framePose.Swell * 1.5;
        }
        const Vec3 p = poses[static_cast<size_t>(box.Joint)].Apply(local);
        figure.PackedVertices.push_back(PackDemoVertex(
            static_cast<float>(p.X), static_cast<float>(p.Y), static_cast<float>(p.Z)));
      }
      ++figure.FrameCount;
    }
  }
  return figure;
}

TObjeto3D DemoFigureMesh(const DemoFigure& figure) {
  TObjeto3D mesh;
  mesh.Clear();
  for (int32_t f = 0; f < figure.FrameCount; ++f) {
    TFrame frame;
    frame.reserve(figure.Wedges.size());
    for (size_t w = 0; w < figure.Wedges.size(); ++w) {
      const UTMeshVector v = figure.WedgePosition(f, static_cast<int32_t>(w));
      frame.push_back({v.X, v.Y, v.Z});
    }
    mesh.AddFrame(std::move(frame));
  }
  // Computed in double and held as float, as the preview converts wedge bytes.
  for (const UTMeshWedge& w : figure.Wedges)
    mesh.AddTexCoord({static_cast<float>(w.U / 255.0), static_cast<float>(1.0 - w.V / 255.0)});
  for (const UTMeshFace& face : figure.Faces) {
    TTriangle t;
    for (int c = 0; c < 3; ++c) {
      // Vertices and texture coordinates are both added once per wedge, so one index serves for
      // both. The present boxes give 474 wedges, well within 16 bits.
      t.Vertex[c] = static_cast<uint16_t>(face.WedgeIndex[c]);
      t.TexCoord[c] = static_cast<uint16_t>(face.WedgeIndex[c]);
    }
    t.Material = static_cast<uint8_t>(
        figure.Materials.at(static_cast<size_t>(face.MaterialIndex)).TextureIndex);
    mesh.AddTriangle(t);
  }
  for (const std::string& name : figure.MaterialNames) mesh.AddMaterial(name, kMaterialOrdinary);
  for (const DemoSequence& s : figure.Sequences) {
    mesh.AddAnimation(s.Name, static_cast<uint32_t>(s.FirstFrame),
                      static_cast<uint32_t>(s.FrameCount), s.Rate);
    // The name must match the sequence table in BuildDemoFigure; without a match no frame is
    // selected here.
    if (s.Name == "Breath1") mesh.SetCurrentFrame(static_cast<uint32_t>(s.FirstFrame));
  }
  return mesh;
}

}  // namespace korvane
