#pragma once

#include <string>
#include <vector>

namespace korvane::cli {

// Exit codes: 0 success, 1 the job failed, 2 the command line was wrong.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

class UsageError : public std::exception {
 public:
  explicit UsageError(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

int Run(const std::vector<std::string>& args);

// One function per command group; each gets the arguments after its group name.
int RunImage(const std::vector<std::string>& args);
int RunPackage(const std::vector<std::string>& args);
int RunCompile(const std::vector<std::string>& args);
int RunModels(const std::vector<std::string>& args);
int RunModelCompile(const std::vector<std::string>& args);
int RunModelCompilePackage(const std::vector<std::string>& args);
int RunDemo(const std::vector<std::string>& args);
int RunProject(const std::vector<std::string>& args);
int RunOpenPackage(const std::vector<std::string>& args);
int RunSkins(const std::vector<std::string>& args);
int RunGallery(const std::vector<std::string>& args);
// The render job itself (in korvane-render) and korvane-cli's way of running it.
int RunRender(const std::vector<std::string>& args);
int LaunchRender(const std::vector<std::string>& args);
int RunPackageMesh(const std::vector<std::string>& args);
int RunPackageTextures(const std::vector<std::string>& args);
int RunPackageProps(const std::vector<std::string>& args);

}  // namespace korvane::cli
