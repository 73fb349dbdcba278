// Files staged under temporary names and renamed together; a file whose bytes come in pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "platform/files.h"
#include "support/temp_dir.h"

namespace korvane {
namespace {

// A directory iterator returns entries in no fixed order, so the names are sorted before they are
// compared.
std::vector<std::string> Entries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(StagedFiles, AFileWrittenInPiecesHoldsThemInOrder) {
  test::TempDir dir;
  const std::string target = dir.File("package.utx");
  test::WriteFileText(target, "old");
  files::StagedFiles staged;
  // The producer receives a sink and may call it as often as it likes; the pieces are joined in
  // call order. A piece of length 0 adds nothing and does not end the file.
  staged.Write(target, [](const files::StagedFiles::Sink& sink) {
    const uint8_t a[] = {'o', 'n', 'e'}, b[] = {'-', 't', 'w', 'o'};
    sink(a, sizeof a);
    sink(b, 0);
    sink(b, sizeof b);
  });
  EXPECT_EQ(test::ReadFileText(target), "old") << "nothing replaced before Commit";
  staged.Commit();
  EXPECT_EQ(test::ReadFileText(target), "one-two");
  // A single entry shows that the temporary was renamed over the target, not copied beside it.
  EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"package.utx"});
}

// What the producer throws reaches the caller as it was, and no temporary stays behind.
TEST(StagedFiles, AProducerThatFailsLeavesTheTargetAndNoTemporary) {
  test::TempDir dir;
  const std::string target = dir.File("package.utx");
  test::WriteFileText(target, "old");
  files::StagedFiles staged;
  EXPECT_THROW(staged.Write(target,
                            [](const files::StagedFiles::Sink& sink) {
                              const uint8_t a[] = {'x'};
                              // One byte is already written when the producer throws, so there is
                              // a partial file to clean up.
                              sink(a, 1);
                              throw std::logic_error("layout");
                            }),
               std::logic_error);
  // The failed Write must leave nothing staged. Were its entry still listed, this Commit would put
  // "x" in place of "old".
  staged.Commit();
  EXPECT_EQ(test::ReadFileText(target), "old");
  EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"package.utx"});
}

}  // namespace
}  // namespace korvane
