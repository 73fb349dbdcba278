// What one render asks for, read from its command line (or one line of a job list).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane::cli {

// The largest side of a picture (the renderer's own limit).
inline constexpr int kMaxRenderSide = 8192;
// Steps of a turntable: at least 2, at most one per degree.
inline constexpr int kMaxTurntableSteps = 360;
// Every step of a turntable is held until its palette is made: steps x width x height pixels
// at most (360 steps at 256x256, 36 at 1024x1024; about 200 MiB held).
inline constexpr int64_t kMaxTurntablePixels = int64_t{64} << 20;

struct RenderOptions {
  std::string Project;
  std::string Home;
  std::vector<std::string> Skins;  // empty: the project's first
  bool AllSkins = false;
  std::string Team;
  std::string Face;
  std::string Preset;
  std::string Sequence;
  std::optional<int> Frame;
  int Turntable = 0;  // steps of one turn; 0 for a still picture
  std::string Output;
  std::string Jobs;  // a job list's file, "-" for standard input
  int Width = 480;
  int Height = 640;

  // One picture per skin, team and face rather than one picture.
  bool Many() const { return AllSkins || Skins.size() > 1; }
};

// Throws UsageError. With jobs allowed, "--jobs FILE" stands for the project and output.
RenderOptions ParseRenderOptions(std::vector<std::string> args, bool jobsAllowed = true);

// Where one of many pictures goes: OUT-<skin>-<team>-<face> with OUT's extension (".png"
// when it has none); the parts are made safe for a file name.
std::string ManyOutputName(const std::string& output, const std::string& skin,
                           const std::string& team, const std::string& face);

// How a turntable is written, from its output's extension.
enum class AnimationFormat { Gif, Apng };
// Throws UsageError for an extension other than .gif, .png or .apng.
AnimationFormat AnimationFormatOf(const std::string& output);

}  // namespace korvane::cli
