// Pictures drawn by the offscreen renderer ("korvane-cli render --jobs"), many in one run of it:
// one OpenGL context for all, each picture told as soon as it is written.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace korvane {

// The words as one job-list line: words with spaces, quotes or backslashes quoted.
std::string JobLine(const std::vector<std::string>& words);

// Runs program ("korvane-cli") with "render --jobs FILE --home HOME" over the lines, writing the
// list into workFolder. told(line index, written picture or "", message) for each line, as the
// renderer reports it; lines it never reports are told with the renderer's failure. Stops the
// renderer when stop becomes true. Throws std::runtime_error when it cannot be started.
void RunRenderJobs(const std::string& program, const std::string& home,
                   const std::string& workFolder, const std::vector<std::string>& lines,
                   const std::function<void(size_t, const std::string&, const std::string&)>& told,
                   const std::atomic<bool>* stop = nullptr);

}  // namespace korvane
