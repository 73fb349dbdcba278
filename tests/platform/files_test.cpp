/*
 * Checks the file helpers against a real temporary folder: stamps, deleting, copying, bounded
 * reads, atomic and grouped durable writes, folder scans, case-insensitive lookup and path text.
 * The write tests share one pattern: cause a success or a failure, then check the target's
 * contents and that no temporary file is left beside it. Results are read back with the test
 * helpers instead of the functions under test. Some failures are forced through the system itself,
 * by a FIFO, a file size limit or folder permissions, and process-wide settings are put back
 * before the checks.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "support/temp_dir.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using test::ReadFileText;
using test::TempDir;
using test::WriteFileText;

// Looks only at the folder itself, not below it, so it must be given the folder in which the
// written file lies.
std::vector<std::string> TemporaryLeftovers(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    if (name.find(".tmp-") != std::string::npos) names.push_back(name);
  }
  return names;
}

TEST(Files, ExistenceAndStamps) {
  TempDir dir;
  std::string file = dir.File("a.txt");
  EXPECT_FALSE(files::FileExists(file));
  // -1 stands for "no such file", and a folder gets the same answer below.
  EXPECT_EQ(files::ModificationStamp(file), -1);
  WriteFileText(file, "one");
  EXPECT_TRUE(files::FileExists(file));
  EXPECT_FALSE(files::DirectoryExists(file));
  EXPECT_TRUE(files::DirectoryExists(dir.Path().string()));
  EXPECT_FALSE(files::FileExists(dir.Path().string()));
  EXPECT_EQ(files::ModificationStamp(dir.Path().string()), -1);

  // Both texts are three bytes long, so the size cannot give the rewrite away. The stamp must be
  // finer than a second for the comparison to hold.
  int64_t first = files::ModificationStamp(file);
  EXPECT_GT(first, 0);
  // The kernel's file clock ticks every few milliseconds; a short wait keeps the rewrite
  // inside the same second while making it visible.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  WriteFileText(file, "two");
  EXPECT_NE(files::ModificationStamp(file), first);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  // This stamp dates from the rewrite above, not from this call, so waiting before reading it
  // still keeps the two writes apart.
  int64_t second = files::ModificationStamp(file);
  files::AtomicWrite(file, std::string("three"));
  EXPECT_NE(files::ModificationStamp(file), second);
}

TEST(Files, DeleteAndCopy) {
  TempDir dir;
  std::string source = dir.File("source.bin");
  std::string target = dir.File("target.bin");
  // Deleting a missing file succeeds, since the wanted state is already there.
  EXPECT_TRUE(files::DeleteFile(dir.File("missing")));

  // The length and the zero byte inside show up a copy that stops early or treats the data as a C
  // string.
  std::string big(200000, 'x');
  big[12345] = '\0';
  WriteFileText(source, big);
  WriteFileText(target, "old and longer than nothing");
  files::CopyFileReplace(source, target);
  EXPECT_EQ(ReadFileText(target), big);
  EXPECT_TRUE(TemporaryLeftovers(dir.Path()).empty());

  EXPECT_TRUE(files::DeleteFile(target));
  EXPECT_FALSE(files::FileExists(target));
  // A folder is not a file that delete removes.
  fs::create_directory(dir.Path() / "sub");
  EXPECT_FALSE(files::DeleteFile(dir.File("sub")));

  try {
    files::CopyFileReplace(dir.File("nothing"), target);
    FAIL() << "copy of a missing file succeeded";
  } catch (const FileError& e) {
    // The message must name the source, the path that is at fault. The target was deleted above,
    // so the check after this also proves that a failed copy creates none.
    EXPECT_NE(std::string(e.what()).find(dir.File("nothing")), std::string::npos) << e.what();
  }
  EXPECT_FALSE(files::FileExists(target));
}

TEST(Files, ReadWholeFileIsBounded) {
  TempDir dir;
  std::string file = dir.File("data");
  WriteFileText(file, "0123456789");
  // The files:: prefix matters: the plain name is the test helper brought in by the using line
  // above.
  EXPECT_EQ(files::ReadFileText(file), "0123456789");
  EXPECT_EQ(files::ReadFileBytes(file, 10).size(), 10u);
  // The limit is inclusive: ten bytes pass a limit of 10, while 9 raises an error instead of
  // returning a shortened result.
  EXPECT_THROW(files::ReadFileBytes(file, 9), FileError);
  EXPECT_THROW(files::ReadFileBytes(dir.File("missing")), FileError);
  EXPECT_THROW(files::ReadFileBytes(dir.Path().string()), FileError);
}

// A FIFO would block the open until a writer comes, a device never ends: both are refused
// at once, as is a copy from them.
TEST(Files, OnlyRegularFilesAreRead) {
  TempDir dir;
  std::string fifo = dir.File("pipe.bmp");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    try {
      files::ReadFileBytes(path);
      ADD_FAILURE() << "read";
    } catch (const FileError& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot read " + path + ": not a regular file");
    }
    EXPECT_THROW(files::CopyFileReplace(path, dir.File("copy")), FileError);
    // The refusal must come before the target is created, or an empty copy would remain.
    EXPECT_FALSE(files::FileExists(dir.File("copy")));
  }
}

// A user's saved file may be a link kept on purpose; the program's own temporary file replaces
// a planted link instead of writing through it.
TEST(Files, SaveFollowsOrReplacesLinks) {
  TempDir dir;
  std::string victim = dir.File("victim.txt");
  WriteFileText(victim, "keep");
  std::string link = dir.File("temp.kvre");
  fs::create_symlink(victim, link);
  // With Replace the link itself gives way to a regular file, and the file it pointed at keeps its
  // contents.
  files::AtomicWrite(link, std::string("new"), files::Links::Replace);
  EXPECT_EQ(ReadFileText(victim), "keep");
  EXPECT_FALSE(fs::is_symlink(link));
  EXPECT_EQ(ReadFileText(link), "new");

  std::string userLink = dir.File("user.txt");
  fs::create_symlink(victim, userLink);
  // Without the argument the link is followed, so the victim changes this time and the link stays.
  files::AtomicWrite(userLink, std::string("saved"));
  EXPECT_TRUE(fs::is_symlink(userLink));
  EXPECT_EQ(ReadFileText(victim), "saved");

  std::string temp = files::CreateTemporaryBeside(dir.File("x.zip"));
  EXPECT_TRUE(files::FileExists(temp));
  // The first temporary still exists, so the second call has to find another name.
  EXPECT_NE(temp, files::CreateTemporaryBeside(dir.File("x.zip")));
  // Exactly two also shows that the two atomic writes above left no temporary behind.
  EXPECT_TRUE(TemporaryLeftovers(dir.Path()).size() == 2u);
}

TEST(Files, AtomicWriteReplacesAndKeepsPermissions) {
  TempDir dir;
  std::string file = dir.File("out.txt");
  files::AtomicWrite(file, std::string("first"));
  EXPECT_EQ(ReadFileText(file), "first");
  // An atomic write puts a new file in place of the old one, so the mode, here 0640, has to be
  // carried over to it.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  files::AtomicWrite(file, std::vector<uint8_t>{'s', 'e', 'c'});
  EXPECT_EQ(ReadFileText(file), "sec");
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_TRUE(TemporaryLeftovers(dir.Path()).empty());

  // Saving through a symbolic link writes the file it points at and keeps the link.
  std::string link = dir.File("link.txt");
  fs::create_symlink(file, link);
  files::AtomicWrite(link, std::string("via link"));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadFileText(file), "via link");
}

TEST(Files, WritesMadeDurableTogether) {
  TempDir dir;
  const std::string folder = dir.File("exports");
  fs::create_directories(folder);
  const std::string kept = folder + "/a.png";
  files::AtomicWrite(kept, std::string("old"));
  files::DurableWrites writes;
  std::vector<std::thread> writers;
  // The threads share one DurableWrites but write different files. Each takes its own copy of i,
  // because the loop changes the variable while they run. Number 0 replaces the existing a.png,
  // the others create 1.png to 3.png.
  for (int i = 0; i < 4; ++i)
    writers.emplace_back([&, i] {
      writes.Write(folder + "/" + (i == 0 ? std::string("a") : std::to_string(i)) + ".png",
                   std::vector<uint8_t>(1000 + i, static_cast<uint8_t>('0' + i)));
    });
  // All writers must have finished before Sync, so that it covers every file.
  for (std::thread& t : writers) t.join();
  writes.Sync();
  // Length and digit both depend on the thread: number 3 writes 1003 bytes of '3', so mixed up
  // contents would show.
  EXPECT_EQ(ReadFileText(kept), std::string(1000, '0'));
  EXPECT_EQ(ReadFileText(folder + "/3.png"), std::string(1003, '3'));
  EXPECT_TRUE(TemporaryLeftovers(folder).empty());

  // A folder renamed over an empty one; a rename that cannot happen says why.
  const std::string target = dir.File("final");
  fs::create_directories(target);
  files::RenameDurably(folder, target);
  EXPECT_EQ(ReadFileText(target + "/1.png"), std::string(1001, '1'));
  try {
    // The first rename moved the folder away, so the same call now lacks its source.
    files::RenameDurably(folder, target);
    ADD_FAILURE() << "a missing folder was renamed";
  } catch (const FileError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot rename " + folder + " to " + target + ": No such file or directory");
  }
}

TEST(Files, FailedAtomicWriteLeavesOldFile) {
  TempDir dir;
  // Target is a folder: the rename fails after the data were written.
  fs::create_directory(dir.Path() / "folder");
  fs::path inner = dir.Path() / "folder" / "keep";
  WriteFileText(inner, "inner");
  // A folder cannot be replaced by a file. The temporary written before the failed rename has to
  // be removed again.
  EXPECT_THROW(files::AtomicWrite(dir.File("folder"), std::string("data")), FileError);
  EXPECT_EQ(ReadFileText(inner), "inner");
  EXPECT_TRUE(TemporaryLeftovers(dir.Path()).empty());

  // A missing folder.
  try {
    files::AtomicWrite(dir.File("nowhere/file"), std::string("data"));
    FAIL();
  } catch (const FileError& e) {
    // Searching at position 0 only makes this a test for the beginning. The message must name the
    // path asked for, not that of a temporary.
    EXPECT_EQ(std::string(e.what()).rfind("Cannot write " + dir.File("nowhere/file") + ": ", 0), 0u)
        << e.what();
  }

  // The write itself fails half way (file size limit, which holds even for root).
  std::string file = dir.File("old.txt");
  WriteFileText(file, "the old contents");
  struct rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  // By default SIGXFSZ ends the process. Ignored, it turns the oversized write into an ordinary
  // error, so this has to come before the limit is lowered.
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 1000;
  setrlimit(RLIMIT_FSIZE, &small);
  // The result is only noted here and checked after the limit and the handler are back. Both apply
  // to the whole process, so the test framework's own output could be hit too.
  bool threw = false;
  try {
    // 5000 bytes against a limit of 1000: the write breaks off part of the way through the
    // temporary, and the old file is never touched.
    files::AtomicWrite(file, std::string(5000, 'n'));
  } catch (const FileError&) {
    threw = true;
  }
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
  EXPECT_TRUE(threw);
  EXPECT_EQ(ReadFileText(file), "the old contents");
  EXPECT_TRUE(TemporaryLeftovers(dir.Path()).empty());
}

TEST(Files, FailedAtomicWriteInReadOnlyFolder) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  TempDir dir;
  std::string file = dir.File("old.txt");
  WriteFileText(file, "old");
  // The file itself stays writable. What fails is creating a temporary beside it, which needs
  // write permission on the folder.
  fs::permissions(dir.Path(), fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_THROW(files::AtomicWrite(file, std::string("new")), FileError);
  // Given back before the checks, because entries cannot be removed from a folder without write
  // permission.
  fs::permissions(dir.Path(), fs::perms::owner_all);
  EXPECT_EQ(ReadFileText(file), "old");
}

TEST(Files, ScanFolderInEnumerationOrder) {
  TempDir dir;
  for (const char* name : {"b.KVRE", "a.kvre", "c.txt", ".hidden.kvre"})
    WriteFileText(dir.File(name), "x");
  fs::create_directory(dir.Path() / "sub.kvre");
  fs::create_directory(dir.Path() / "Other");
  fs::create_symlink(dir.Path() / "a.kvre", dir.Path() / "link.kvre");
  fs::create_directory_symlink(dir.Path() / "Other", dir.Path() / "loop");

  // The expected list is read from the directory in its own order and left unsorted, since
  // ScanFolder must keep that order. The linked file counts as regular because the check follows
  // links; the folder sub.kvre does not.
  std::vector<std::string> expected;
  for (const auto& entry : fs::directory_iterator(dir.Path())) {
    std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && name.size() > 5 &&
        (name.ends_with(".kvre") || name.ends_with(".KVRE")))
      expected.push_back(name);
  }
  EXPECT_EQ(files::ScanFolder(dir.Path().string(), ".kvre"), expected);
  // Without an extension every regular file counts: b.KVRE, a.kvre, c.txt, .hidden.kvre and
  // link.kvre.
  EXPECT_EQ(files::ScanFolder(dir.Path().string()).size(), 5u);
  // Linked folders are not entered: a recursive scan cannot loop.
  std::vector<std::string> subs = files::ScanSubfolders(dir.Path().string());
  std::sort(subs.begin(), subs.end());
  EXPECT_EQ(subs, (std::vector<std::string>{"Other", "sub.kvre"}));
  // A missing folder gives an empty list, not an error.
  EXPECT_TRUE(files::ScanFolder(dir.File("missing")).empty());
  EXPECT_TRUE(files::ScanSubfolders(dir.File("missing")).empty());
}

TEST(Files, CaseInsensitiveResolution) {
  TempDir dir;
  fs::create_directories(dir.Path() / "UnrealTournament" / "System");
  fs::create_directories(dir.Path() / "UnrealTournament" / "Textures");
  // The two names differ only in case, so this needs a file system that keeps them apart.
  WriteFileText(dir.Path() / "UnrealTournament" / "System" / "SoldierSkins.u", "x");
  WriteFileText(dir.Path() / "UnrealTournament" / "System" / "soldierskins.U", "y");
  std::string root = dir.Path().string();

  EXPECT_EQ(files::ResolveInFolder(root, "unrealtournament"), root + "/UnrealTournament");
  // The exact name wins over a case-folded one.
  std::string system = root + "/UnrealTournament/System";
  EXPECT_EQ(files::ResolveInFolder(system, "soldierskins.U"), system + "/soldierskins.U");
  // Neither file matches exactly, so either is a right answer; which one comes first depends on
  // the directory order.
  std::string folded = files::ResolveInFolder(system, "SOLDIERSKINS.u").value_or("");
  EXPECT_TRUE(folded == system + "/SoldierSkins.u" || folded == system + "/soldierskins.U")
      << folded;
  EXPECT_EQ(files::ResolveInFolder(system, "absent.u"), std::nullopt);
  EXPECT_EQ(files::ResolveInFolder(root + "/missing", "x"), std::nullopt);
  // A folder spelled in another case is found too.
  EXPECT_EQ(files::ResolveInFolder(root + "/unrealtournament/system", "soldierskins.U"),
            system + "/soldierskins.U");

  EXPECT_EQ(files::ResolvePath(root + "/unrealtournament/TEXTURES"),
            root + "/UnrealTournament/Textures");
  // Backslashes count as separators and come back as slashes.
  EXPECT_EQ(files::ResolvePath(root + "/UNREALTOURNAMENT\\system\\SoldierSkins.u"),
            root + "/UnrealTournament/System/SoldierSkins.u");
  EXPECT_EQ(files::ResolvePath(root + "/unrealtournament/textures/"),
            root + "/UnrealTournament/Textures/");
  // A component that is nowhere: the path comes back unchanged.
  EXPECT_EQ(files::ResolvePath(root + "/unrealtournament/Maps/x.unr"),
            root + "/unrealtournament/Maps/x.unr");
  EXPECT_EQ(files::ResolvePath(system), system);
}

TEST(Files, PathText) {
  struct Case {
    const char* path;
    const char* ext;
    const char* changed;  // ChangeFileExt(path, ".bmp")
  };
  // The extension starts at the last dot after the last separator of either kind. In "dir.v2/Boss"
  // the dot belongs to the folder, so there is none and ".bmp" is appended. A name that begins
  // with its only dot is all extension, so "/x/.hidden" becomes "/x/.bmp".
  const Case cases[] = {
      {"Boss.kvre", ".kvre", "Boss.bmp"},
      {"dir.v2/Boss", "", "dir.v2/Boss.bmp"},
      {"C:\\Games\\dir.old\\Boss", "", "C:\\Games\\dir.old\\Boss.bmp"},
      {"a/b/archive.tar.gz", ".gz", "a/b/archive.tar.bmp"},
      {"name.", ".", "name.bmp"},
      {"", "", ".bmp"},
      {"/x/.hidden", ".hidden", "/x/.bmp"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(files::ExtractFileExt(c.path), c.ext) << c.path;
    EXPECT_EQ(files::ChangeFileExt(c.path, ".bmp"), c.changed) << c.path;
  }
  EXPECT_EQ(files::ChangeFileExt("Boss.kvre", ""), "Boss");

  EXPECT_EQ(files::ExtractFileName("C:\\UT\\System/Botpack.u"), "Botpack.u");
  // The path part keeps its last separator, so path and name put together give the original text.
  EXPECT_EQ(files::ExtractFilePath("C:\\UT\\System/Botpack.u"), "C:\\UT\\System/");
  EXPECT_EQ(files::ExtractFileName("plain"), "plain");
  EXPECT_EQ(files::ExtractFilePath("plain"), "");
  EXPECT_EQ(files::IncludeTrailingSeparator("a"), "a/");
  EXPECT_EQ(files::IncludeTrailingSeparator("a\\"), "a\\");
  // An empty path stays empty; with a separator added it would mean the root folder.
  EXPECT_EQ(files::IncludeTrailingSeparator(""), "");
  EXPECT_EQ(files::ExcludeTrailingSeparator("a/"), "a");
  EXPECT_EQ(files::ExcludeTrailingSeparator("C:\\UT\\"), "C:\\UT");
  // The root keeps its slash, since nothing would be left without it.
  EXPECT_EQ(files::ExcludeTrailingSeparator("/"), "/");
  EXPECT_EQ(files::ToNativeSeparators("Textures\\Skin\\a.bmp"), "Textures/Skin/a.bmp");
  EXPECT_EQ(files::JoinPath("a", "b"), "a/b");
  // One separator remains where both sides bring one, and an empty first part adds none.
  EXPECT_EQ(files::JoinPath("a/", "/b"), "a/b");
  EXPECT_EQ(files::JoinPath("", "b"), "b");
}

TEST(Files, CreateDirectories) {
  TempDir dir;
  std::string deep = dir.File("a/b/c");
  files::CreateDirectories(deep);
  EXPECT_TRUE(files::DirectoryExists(deep));
  // Creating a folder that already exists is not an error.
  files::CreateDirectories(deep);
  WriteFileText(dir.File("file"), "x");
  // A regular file in the middle of the path cannot hold a folder, so this one has to fail.
  EXPECT_THROW(files::CreateDirectories(dir.File("file/sub")), FileError);
}

}  // namespace
}  // namespace korvane
