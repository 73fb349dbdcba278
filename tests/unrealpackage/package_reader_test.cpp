/*
 * Checks the Unreal package reader against packages built in memory: which bytes each version
 * stores, what the tables and objects give back, and how damaged input is refused. A test fills a
 * PackageBuilder, then hands the bytes to TUTPackage through a file in the fixture's temporary
 * directory or through OpenMemory. Object data is a later step: GetInstance gives an object,
 * ReadObject loads and optionally interprets its data, and each read is paid back with
 * ReleaseObject. The class factory behind GetInstance is shared by the whole process, so the
 * fixture registers the readers before every test.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "support/package/package_builder.h"
#include "support/temp_dir.h"
#include "unrealpackage/ut_class_factory.h"
#include "unrealpackage/ut_object.h"
#include "unrealpackage/ut_other_objects.h"
#include "unrealpackage/ut_package.h"
#include "unrealpackage/ut_script_objects.h"
#include "unrealpackage/ut_texture_objects.h"

namespace korvane {
namespace {

using test::PackageBuilder;
using test::PropertyListWriter;
using test::TempDir;

// gtest makes a new fixture for each test, so files written by one test are not seen by the next.
class PackageReader : public ::testing::Test {
 protected:
  // Runs before every test against the one shared factory. This is harmless because registering a
  // known class name replaces its row instead of adding another.
  void SetUp() override { RegisterReaderClasses(); }

  // Returns the full path because error messages quote it and the tests compare against it. A
  // second write under the same name in one test reuses the same path.
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string path = dir_.File(name);
    test::WriteFileBytes(path, bytes);
    return path;
  }
  std::string Write(const std::string& name, const PackageBuilder& b) {
    return Write(name, b.Build());
  }

  // The message of the package error thrown by opening path.
  template <typename E>
  std::string OpenError(const std::string& path, uint8_t game = 0) {
    // The E handler has to come before the std::exception one, which would otherwise take E as
    // well. An exception of another type comes back as text that cannot equal an expected message,
    // so the comparison fails and still shows what was thrown.
    try {
      TUTPackage p(path, game);
    } catch (const E& e) {
      return e.what();
    } catch (const std::exception& e) {
      return std::string("wrong exception: ") + e.what();
    }
    // Reached only when the constructor succeeds; the text makes a missing error show up as a
    // mismatch.
    return "no error";
  }

  TempDir dir_;
};

// A small texture package: a group, a texture in it with properties, a palette.
PackageBuilder SkinPackage(uint16_t version) {
  // The order of the AddExport calls fixes the indices the tests rely on: 0 is Skins, 1 is Body1,
  // 2 is Pal1. AddExport returns a reference, which is the index plus one, so group is 1 and can
  // be passed on as the outer of Body1.
  PackageBuilder b(version);
  // Classes without a reader of their own: the data is only a property list.
  int32_t texture = b.ImportClass("Decal");
  // ImportClass without a package name means Engine, and the package is imported ahead of its
  // class. That is why import 0 is expected to be "Engine".
  int32_t palette = b.ImportClass("Info");
  int32_t group = b.AddExport(b.ImportClass("Package", "Core"), "Skins");
  // The writer is tied to the builder it writes for, so a property list must go into the package
  // whose builder it was made with.
  PropertyListWriter props(b);
  props.Byte("Format", 0).Int("USize", 64).End();
  b.AddExport(texture, "Body1", props.Take(), group);
  PropertyListWriter none(b);
  none.End();
  b.AddExport(palette, "Pal1", none.Take());
  return b;
}

// A file shorter than the four signature bytes gets the same message as one with a wrong
// signature. The fourth input differs from the real signature only in its last byte, 0x9F instead
// of 0x9E.
TEST_F(PackageReader, RejectsWhatIsNotAPackage) {
  const std::vector<std::vector<uint8_t>> inputs = {
      {}, {0xC1}, {0xC1, 0x83, 0x2A}, {0xC1, 0x83, 0x2A, 0x9F, 0, 0, 0, 0}, {'P', 'K', 3, 4}};
  for (size_t i = 0; i < inputs.size(); ++i) {
    std::string path = Write("bad" + std::to_string(i) + ".u", inputs[i]);
    EXPECT_EQ(OpenError<EInvalidUTPackage>(path), "ERROR! This isn't an Unreal package") << i;
  }
}

// The versions sit on both sides of the two format changes: 63 and 64 for name entries, 67 and 68
// for the header. The same content must read back the same whichever layout stored it.
TEST_F(PackageReader, ReadsTablesAtEveryVersionThreshold) {
  for (uint16_t version : {61, 63, 64, 67, 68, 69, 83}) {
    SCOPED_TRACE(version);
    std::string path = Write("Skins.utx", SkinPackage(version));
    TUTPackage p(path);
    EXPECT_EQ(p.Version(), version);
    // Must stop the test on failure, because GetExport returns nullptr for an index outside the
    // table and the lines below dereference it.
    ASSERT_EQ(p.ExportCount(), 3);
    EXPECT_EQ(p.GetName(0), "None");
    EXPECT_EQ(p.GetExport(1)->GetObjectName(), "Body1");
    EXPECT_EQ(p.GetExport(1)->GetClassName(), "Decal");
    EXPECT_EQ(p.GetExport(1)->GetPackagePath(), "Skins");
    EXPECT_EQ(p.GetExport(0)->GetPackagePath(), "");
    EXPECT_EQ(p.GetImport(0)->GetObjectName(), "Engine");
    ASSERT_EQ(p.Guids().size(), 1u);
    // Version 68 on: the GUID sits in the header; before: in a table of its own.
    EXPECT_EQ(p.Guids()[0][0], version >= 68 ? 0xA0 : 0xB0);
    // Headers before version 68 carry no generation list, so the reader leaves it empty rather
    // than making one up.
    EXPECT_EQ(p.Generations().size(), version >= 68 ? 1u : 0u);
  }
}

// Below 64 an entry is the text, a zero and four flag bytes: "None" takes 4 + 1 + 4 = 9 bytes, so
// the tenth is already the S of "Skin". From 64 on a length byte comes first and counts the zero,
// 5 for "None", which fills all ten bytes.
TEST_F(PackageReader, NameEntryFormChangesAtVersion64) {
  for (uint16_t version : {63, 64}) {
    PackageBuilder b(version);
    b.Name("Skin");
    auto bytes = b.Build();
    // LastLayout describes the most recent Build, so it is asked only after the bytes exist.
    size_t at = static_cast<size_t>(b.LastLayout().NameOffset);
    // "None" then its flags, then "Skin".
    const std::vector<uint8_t> expected =
        version < 64 ? std::vector<uint8_t>{'N', 'o', 'n', 'e', 0, 0, 0, 0, 0, 'S'}
                     : std::vector<uint8_t>{5, 'N', 'o', 'n', 'e', 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + at, bytes.begin() + at + 10), expected);
    TUTPackage p;
    p.OpenMemory("x.u", bytes);
    ASSERT_EQ(p.NameCount(), 2);
    EXPECT_EQ(p.GetName(1), "Skin");
  }
}

// Both forms begin at byte 36. Before 68 it holds a count and, at 40, the offset of a GUID table;
// from 68 on it holds the 16-byte GUID itself, which puts the generation count at 36 + 16 = 52.
TEST_F(PackageReader, HeaderTailFormChangesAtVersion68) {
  for (uint16_t version : {67, 68}) {
    auto bytes = PackageBuilder(version).Build();
    TUTPackage p;
    p.OpenMemory("x.u", bytes);
    ASSERT_EQ(p.Guids().size(), 1u);
    if (version < 68) {
      EXPECT_EQ(test::PeekInt32(bytes, 36), 1);  // GUID-table count, then its offset
      size_t tableOffset = static_cast<size_t>(test::PeekInt32(bytes, 40));
      EXPECT_EQ(0, std::memcmp(p.Guids()[0].data(), bytes.data() + tableOffset, 16));
    } else {
      EXPECT_EQ(0, std::memcmp(p.Guids()[0].data(), bytes.data() + 36, 16));
      EXPECT_EQ(test::PeekInt32(bytes, 52), 1);  // generation count
    }
  }
}

// Flag 0x20 marks the game's saves; it never makes a package read as one without tables: the
// tables are read as the version says, and tables that do not fit are damage.
TEST_F(PackageReader, Flag0x20TellsTheGameAndNeverEmptiesTheTables) {
  // One builder serves both files, and the flags are set only after the plain file is written, so
  // the two packages have the same content and differ in the flags.
  PackageBuilder b = SkinPackage(69);
  TUTPackage plain(Write("Plain.dat", b));
  b.SetPackageFlags(0x20);
  TUTPackage flagged(Write("Save.dat", b));
  EXPECT_GT(flagged.NameCount(), 0);
  EXPECT_EQ(flagged.NameCount(), plain.NameCount());
  EXPECT_EQ(flagged.ExportCount(), plain.ExportCount());
  EXPECT_EQ(flagged.ImportCount(), plain.ImportCount());
  EXPECT_EQ(flagged.Game(), kGameUndying);

  auto bytes = b.Build();
  // The 0x20 flag is still set here, so this shows that the flag does not turn a bad table offset
  // into an empty package. 0x10000000 is the 268435456 of the message.
  test::PatchInt32(bytes, test::kHeaderExportOffset, 0x10000000);
  const std::string damaged = Write("Damaged.dat", bytes);
  // rfind with position 0 can match only at the very start, so a result of 0 means "begins with".
  // Text after the cause is left unchecked.
  EXPECT_EQ(OpenError<EProcessingUTPackage>(damaged).rfind(
                "Exception processing package " + damaged +
                    "\r\nThe export table offset 268435456 lies outside the file",
                0),
            0u);
}

// An export of size 0 leaves out its offset field, so a reader that expected one would take the
// start of the next entry for it and misread the rest of the table.
TEST_F(PackageReader, ExportWithoutDataHasNoSerialOffsetField) {
  PackageBuilder b(69);
  int32_t cls = b.ImportClass("Texture");
  b.AddExport(cls, "Empty");
  b.AddExport(cls, "Full", {1, 2, 3});
  auto bytes = b.Build();
  // First entry: class, super, package (int32), name, flags (int32), size 0 and nothing more.
  size_t at = static_cast<size_t>(b.LastLayout().ExportOffset);
  // The fields before it add up to 1 + 1 + 4 + 1 + 4 = 11 bytes, as class, super and name are
  // compact indices small enough for one byte here.
  EXPECT_EQ(bytes[at + 11], 0x00);       // serial size 0
  // Both exports use the same class reference, so equal bytes show that the second entry starts
  // directly after the size.
  EXPECT_EQ(bytes[at + 12], bytes[at]);  // next entry begins with the class again
  TUTPackage p;
  p.OpenMemory("x.utx", bytes);
  EXPECT_EQ(p.GetExport(0)->SerialSize, 0);
  // With no field to read, the offset is reported as 0.
  EXPECT_EQ(p.GetExport(0)->SerialOffset, 0);
  EXPECT_EQ(p.GetExport(1)->SerialSize, 3);
  EXPECT_EQ(p.GetExport(1)->SerialOffset, b.LastLayout().SerialOffsets[1]);
}

// One header field to overwrite and the error it must cause. Field is a byte offset into the file.
struct DamageCase {
  const char* What;
  size_t Field;
  int32_t Value;
  const char* Cause;  // the message after the file name
};

// Counts and offsets are checked against the file before they are used. A count of 1000 is a
// reasonable number in itself and is refused only because this small package has no room for that
// many entries.
TEST_F(PackageReader, DamagedTablesFailWithAClearMessageAtOnce) {
  const DamageCase cases[] = {
      {"huge name count", test::kHeaderNameCount, 0x7FFFFFFF,
       "The name count 2147483647 does not fit in the file"},
      {"negative export count", test::kHeaderExportCount, -1, "Invalid export count -1"},
      {"import table past the end", test::kHeaderImportOffset, 0x10000000,
       "The import table offset 268435456 lies outside the file"},
      {"export table offset negative", test::kHeaderExportOffset, -8,
       "The export table offset -8 lies outside the file"},
      {"import count too large for the bytes", test::kHeaderImportCount, 1000,
       "The import count 1000 does not fit in the file"},
  };
  // Each case damages its own copy, so exactly one field is wrong at a time.
  auto good = SkinPackage(69).Build();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    auto bytes = good;
    test::PatchInt32(bytes, c.Field, c.Value);
    std::string path = Write("Damaged.u", bytes);
    std::string message = OpenError<EProcessingUTPackage>(path);
    EXPECT_EQ(message.rfind("Exception processing package " + path + "\r\n" + c.Cause, 0), 0u)
        << message;
  }
}

// The export table ends the file, so losing three bytes damages only the last entry, Pal1, and
// everything read before it is intact.
TEST_F(PackageReader, TruncatedFileFailsWithTheStreamReadError) {
  auto bytes = SkinPackage(69).Build();
  bytes.resize(bytes.size() - 3);  // inside the export table
  std::string path = Write("Cut.u", bytes);
  EXPECT_EQ(OpenError<EProcessingUTPackage>(path),
            "Exception processing package " + path + "\r\nStream read error");
  // Open on an existing package keeps what was read before the failure.
  TUTPackage p;
  // A constructor that throws leaves no object to look at. Calling Open on an existing package
  // makes the state after the failure visible.
  EXPECT_THROW(p.Open(path), EProcessingUTPackage);
  EXPECT_GT(p.NameCount(), 0);
  EXPECT_EQ(p.ExportCount(), 2);  // the third entry was cut
  EXPECT_EQ(p.ImportCount(), 0);  // imports come after the exports
  // The failed Open must also give back the stream it was using, or the count would stay above 0.
  EXPECT_EQ(p.StreamUseCount(), 0);
}

// Opening reads each table from its offset rather than the whole file: names longer than the
// reader first allows for take it further, and a cut among them fails as a whole-file read did,
// keeping the names before the cut.
TEST_F(PackageReader, LongNamesAreReadWholeFromTheFile) {
  for (uint16_t version : {63, 69}) {
    SCOPED_TRACE(version);
    PackageBuilder b = SkinPackage(version);
    std::vector<std::string> longNames;
    for (int i = 0; i < 100; ++i) {
      // The letter repeats every 26 names and the digit every 10, so a pair comes back only after
      // 130 and all 100 names are distinct. Each is 59 characters, which makes an entry of 64
      // bytes at version 63 and 65 at version 69.
      longNames.push_back(std::string(58, static_cast<char>('a' + i % 26)) +
                          std::to_string(i % 10));
      b.Name(longNames.back());
    }
    auto bytes = b.Build();
    TUTPackage p(Write("Long.utx", bytes));
    // The in-memory package is the reference: reading from a file must give the same names and
    // GUIDs.
    TUTPackage whole;
    whole.OpenMemory("Long.utx", bytes);
    ASSERT_EQ(p.NameCount(), whole.NameCount());
    for (const std::string& name : longNames)
      EXPECT_GE(p.FindObject(kTableNames, kMatchObjectName, 0, {}, name, {}), 0);
    for (int32_t i = 0; i < p.NameCount(); ++i) EXPECT_EQ(p.GetName(i), whole.GetName(i));
    ASSERT_EQ(p.ExportCount(), 3);
    EXPECT_EQ(p.GetExport(1)->GetObjectName(), "Body1");
    EXPECT_EQ(p.GetImport(0)->GetObjectName(), "Engine");
    ASSERT_EQ(p.Guids().size(), 1u);
    EXPECT_EQ(p.Guids(), whole.Guids());

    // Leaves 3200 bytes of names. The long ones alone need at least 6400, so the cut falls among
    // them, with more than 40 names complete before it.
    bytes.resize(static_cast<size_t>(b.LastLayout().NameOffset) + 50 * 64);
    const std::string cut = Write("LongCut.utx", bytes);
    EXPECT_EQ(OpenError<EProcessingUTPackage>(cut),
              "Exception processing package " + cut + "\r\nStream read error");
    TUTPackage q;
    EXPECT_THROW(q.Open(cut), EProcessingUTPackage);
    EXPECT_GT(q.NameCount(), 40);
    EXPECT_LT(q.NameCount(), whole.NameCount());
    for (int32_t i = 0; i < q.NameCount(); ++i) EXPECT_EQ(q.GetName(i), whole.GetName(i));
    // Names are read first, so a failure among them means that no export is reached.
    EXPECT_EQ(q.ExportCount(), 0);
  }
}

// A file that cannot be opened is reported through the same exception type as a damaged one, so
// callers need only one handler. Only the start is compared, since further text may follow.
TEST_F(PackageReader, MissingFileIsAProcessingError) {
  std::string path = dir_.File("Nowhere.u");
  std::string message = OpenError<EProcessingUTPackage>(path);
  EXPECT_EQ(message.rfind("Exception processing package " + path + "\r\nCannot open file", 0), 0u)
      << message;
}

// The limit is 2^30 = 1073741824 bytes and the file is one byte longer. It begins with a valid
// package, so its size is the only reason to refuse it.
TEST_F(PackageReader, FilesOverOneGibibyteAreRefusedUnread) {
  std::string path = dir_.File("Huge.u");
  test::WriteFileBytes(path, SkinPackage(69).Build());
  std::filesystem::resize_file(path, (uint64_t{1} << 30) + 1);  // sparse: nothing is written
  std::string message = OpenError<EProcessingUTPackage>(path);
  EXPECT_EQ(message, "Exception processing package " + path + "\r\nThe file \"" + path +
                         "\" is larger than 1 GiB (1073741825 bytes)");
}

TEST_F(PackageReader, ObjectDataOutsideTheFileFailsCleanly) {
  PackageBuilder b = SkinPackage(69);
  auto bytes = b.Build();
  // Export 1 (Body1): point its data far past the end by rewriting the serial offset.
  TUTPackage probe;
  probe.OpenMemory("x.utx", bytes);
  // Size and offset are taken from an undamaged read of the same bytes, which saves the test from
  // knowing the builder's layout.
  int32_t size = probe.GetExport(1)->SerialSize;
  int32_t offset = probe.GetExport(1)->SerialOffset;
  ASSERT_GT(size, 0);
  std::vector<uint8_t> moved = test::CompactIndexBytes(offset);
  // Find the entry's serial offset bytes in the export table and replace them with a larger
  // value of the same length.
  auto it = std::search(bytes.begin() + b.LastLayout().ExportOffset, bytes.end(), moved.begin(),
                        moved.end());
  // Checked before the iterator is used; writing through the end iterator would be undefined.
  ASSERT_NE(it, bytes.end());
  ASSERT_EQ(moved.size(), 2u);
  // The second byte of a compact index carries seven bits above the six of the first, so 0x7F adds
  // 127 * 64 = 8128. Its top bit is clear, which ends the number here and keeps the entry at the
  // same length.
  it[1] = 0x7F;  // offset grows to several kilobytes, past the end
  // Object data is reached differently for a file and for memory, and both ways have to refuse the
  // range.
  for (bool fromFile : {true, false}) {
    TUTPackage p;
    if (fromFile)
      p.Open(Write("Moved.utx", bytes));
    else
      p.OpenMemory("Moved.utx", bytes);
    // Opening still succeeds, since the tables themselves are readable. The bad range shows only
    // once the data is asked for.
    TUTObject* o = p.GetExport(1)->GetInstance();
    try {
      o->ReadObject(true);
      ADD_FAILURE() << "no error";
    } catch (const EProcessingUTPackage& e) {
      EXPECT_NE(std::string(e.what()).find("The data of object Body1"), std::string::npos)
          << e.what();
      EXPECT_NE(std::string(e.what()).find("lies outside the file"), std::string::npos);
    }
    EXPECT_FALSE(o->Loaded);
    // A failed read still counts as a read, so the caller owes a release whether or not ReadObject
    // threw.
    EXPECT_EQ(o->ReadCount, 1);
    o->ReleaseObject();
    EXPECT_EQ(o->ReadCount, 0);
  }
}

// Object data is read from the file only when asked for, through the same regular-file check
// as the tables: a file swapped for a FIFO meanwhile is refused, not waited on.
TEST_F(PackageReader, ObjectDataIsReadOnlyFromARegularFile) {
  const std::string path = Write("Swapped.utx", SkinPackage(69));
  TUTPackage p;
  p.Open(path);
  TUTObject* o = p.GetExport(1)->GetInstance();
  // mkfifo fails if the name is taken, so the FIFO is made beside the package and then renamed
  // over it.
  const std::string fifo = path + ".fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::rename(fifo, path);
  try {
    o->ReadObject(true);
    ADD_FAILURE() << "no error";
  } catch (const EProcessingUTPackage& e) {
    EXPECT_EQ(std::string(e.what()), "Exception processing package " + path + "\r\nCannot read " +
                                         path + ": not a regular file");
  }
  EXPECT_FALSE(o->Loaded);
  o->ReleaseObject();
}

// References are signed: export index plus one, a negative number for an import, 0 for nothing.
// The second argument limits the path to that many names counted from the object outwards, and -1
// asks for the whole path.
TEST_F(PackageReader, ObjectPathsFollowPackagesAndStopOnCycles) {
  PackageBuilder b(69);
  int32_t pkg = b.ImportClass("Package", "Core");
  int32_t a = b.AddExport(pkg, "A");
  int32_t g = b.AddExport(pkg, "G", {}, a);
  int32_t t = b.AddExport(b.ImportClass("Texture"), "T", {}, g);
  TUTPackage p;
  p.OpenMemory("x.u", b.Build());
  EXPECT_EQ(p.GetObjectPath(t, -1), "A.G.T");
  EXPECT_EQ(p.GetObjectPath(t, 1), "T");
  EXPECT_EQ(p.GetObjectPath(t, 2), "G.T");
  // The import table is walked the same way, so the class Package is found inside Core.
  EXPECT_EQ(p.GetObjectPath(pkg, -1), "Core.Package");
  EXPECT_EQ(p.GetObjectPath(0, -1), "");
  // References outside either table give an empty path instead of an error.
  EXPECT_EQ(p.GetObjectPath(99, -1), "");
  EXPECT_EQ(p.GetObjectPath(-99, -1), "");

  // A -> B -> A: the walk gives up at the depth bound with an empty path.
  PackageBuilder c(69);
  int32_t cls = c.ImportClass("Package", "Core");
  // The outer is given as a number because B has no reference yet: A will be 1, B 2 and Self 3,
  // which is its own outer.
  c.AddExport(cls, "A", {}, 2);
  c.AddExport(cls, "B", {}, 1);
  c.AddExport(cls, "Self", {}, 3);
  TUTPackage q;
  q.OpenMemory("cycle.u", c.Build());
  EXPECT_EQ(q.GetObjectPath(1, -1), "");
  EXPECT_EQ(q.GetObjectPath(3, -1), "");
  // A limit of two names ends the walk before the cycle matters, so the path is returned.
  EXPECT_EQ(q.GetObjectPath(1, 2), "B.A");
  EXPECT_EQ(q.GetExport(0)->GetPackagePath(), "");
}

// The second argument of FindObject is a set of bits: 1 compares the name, 2 the path and 4 the
// class, so 5 needs name and class to match. The third is the index to start from. Names compare
// without regard to case, and -1 means no match.
TEST_F(PackageReader, FindsObjectsByNameClassAndPath) {
  PackageBuilder b(69);
  int32_t mesh = b.ImportClass("Mesh");
  b.AddImport("Core", "Package", "AdvancedModelSupport");
  b.AddExport(b.ImportClass("Texture"), "Warboss");
  b.AddExport(mesh, "Warboss");
  b.AddExport(0, "Warboss");  // a class of that name
  TUTPackage p;
  p.OpenMemory("x.u", b.Build());
  EXPECT_EQ(p.FindObject(kTableExports, 5, 0, "mesh", "WARboss", ""), 1);
  // Starting at 2 skips the mesh at 1, and the only export left is the class.
  EXPECT_EQ(p.FindObject(kTableExports, 5, 2, "mesh", "warboss", ""), -1);
  // An export that is itself a class has an empty class name, so an empty string finds it.
  EXPECT_EQ(p.FindObject(kTableExports, 5, 0, "", "Warboss", ""), 2);
  EXPECT_EQ(p.FindObject(kTableExports, 1, 0, "", "warboss", ""), 0);
  // With no bits set nothing is compared, and the entry at the start index is the answer.
  EXPECT_EQ(p.FindObject(kTableExports, 0, 1, "", "", ""), 1);
  EXPECT_EQ(p.FindObject(kTableExports, 2, 0, "", "", ""), 0);  // empty path: top level
  EXPECT_GE(p.FindObject(kTableImports, 1, 0, "", "AdvancedModelSupport", ""), 0);
  EXPECT_EQ(p.FindObject(kTableImports, 1, 0, "", "Missing", ""), -1);
  EXPECT_EQ(p.FindObject(kTableNames, 1, 0, "", "warboss", ""),
            p.FindObject(0, 1, 0, "", "Warboss", ""));
  // A table number that does not exist is answered like a failed search.
  EXPECT_EQ(p.FindObject(3, 1, 0, "", "Warboss", ""), -1);
  EXPECT_EQ(p.FindExport("warboss", "MESH"), 1);
  EXPECT_EQ(p.FindExport("warboss", "Palette"), -1);
  EXPECT_TRUE(p.ImportsPackage("advancedmodelsupport"));
  EXPECT_FALSE(p.ImportsPackage("Mesh"));  // a class, not a package
  // Lookups outside a table give nullptr for entries and an empty string for names, on both sides
  // of the range.
  EXPECT_EQ(p.GetExport(-1), nullptr);
  EXPECT_EQ(p.GetExport(p.ExportCount()), nullptr);
  EXPECT_EQ(p.GetImport(p.ImportCount()), nullptr);
  EXPECT_EQ(p.GetName(-1), "");
  EXPECT_EQ(p.GetName(p.NameCount()), "");
}

struct GameCase {
  const char* FileName;
  const char* Import;  // a package import, or nullptr
  uint16_t Version;
  uint8_t Given;
  uint8_t Expected;
};

// The cases fix the order of the tests: a game given by the caller wins, then the file name, then
// the imported packages, then the version. "Level.SAC" imports Botpack and is still Undying.
TEST_F(PackageReader, DetectsTheGame) {
  const GameCase cases[] = {
      {"Botpack.u", nullptr, 69, 0, kGameUnrealTournament},
      {"Skins.utx", "Botpack", 69, 0, kGameUnrealTournament},
      {"Skins.utx", nullptr, 69, 0, kGameUnknown},
      {"Level.SAC", "Botpack", 69, 0, kGameUndying},  // extension first, no import test
      {"x.sav", nullptr, 69, 0, kGameUndying},
      {"x.run", nullptr, 69, 0, kGameRune},
      {"x.rsa", nullptr, 69, 0, kGameRune},
      {"x.xcm", nullptr, 69, 0, kGameXComEnforcer},
      {"x.nrf", nullptr, 69, 0, kGameNerfArenaBlast},
      {"x.wot", nullptr, 69, 0, kGameWheelOfTime},
      {"x.un2", nullptr, 69, 0, kGameUnreal2},
      {"x.u", "RuneI", 69, 0, kGameRune},
      {"x.u", "aeons", 69, 0, kGameUndying},
      {"x.u", "NerfI", 69, 0, kGameNerfArenaBlast},
      {"x.u", "WoT", 69, 0, kGameWheelOfTime},
      {"Enforcer.u", "Botpack", 69, 0, kGameXComEnforcer},  // Enforcer is tried first
      {"x.u", nullptr, 83, 0, kGameUnreal2},
      {"x.u", nullptr, 82, 0, kGameUnknown},
      {"Botpack.u", nullptr, 69, kGameRune, kGameRune},  // a given game skips detection
      {"x.sac", nullptr, 69, kGameDeusEx, kGameDeusEx},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.FileName + std::string(" ") + (c.Import ? c.Import : "-"));
    PackageBuilder b(c.Version);
    if (c.Import) b.ImportPackage(c.Import);
    // A Given of 0 asks for detection; other values are taken as they are.
    TUTPackage p(Write(c.FileName, b), c.Given);
    EXPECT_EQ(p.Game(), c.Expected);
  }
  EXPECT_STREQ(UTGameName(kGameUndying), "Clive Barker's Undying");
  EXPECT_STREQ(UTGameName(kGameUnreal2), "Unreal 2");
  EXPECT_STREQ(UTGameName(99), "Unknown");
}

// Walks one object through its states: untouched, loaded, interpreted, released. Data and
// properties stay until the releases match the reads.
TEST_F(PackageReader, ObjectLifecycle) {
  TUTPackage p(Write("Skins.utx", SkinPackage(69)));
  TUTObject* o = p.GetExport(1)->GetInstance();
  // The instance is kept by the export entry, so asking twice gives the same object and the same
  // read count.
  EXPECT_EQ(o, p.GetExport(1)->GetInstance());
  EXPECT_EQ(typeid(*o), typeid(TUTObject));
  try {
    o->GetProperties();
    ADD_FAILURE() << "no assertion";
  } catch (const EUTAssertion& e) {
    EXPECT_STREQ(e.what(), "Body1: ReadObject was not called for this object!");
  }
  o->ReadObject(false);
  EXPECT_TRUE(o->Loaded);
  EXPECT_FALSE(o->Interpreted);
  // -1 means the data has not been interpreted, which sets it apart from 0, where nothing was left
  // over.
  EXPECT_EQ(o->TrailingBytes, -1);
  EXPECT_EQ(o->GetProperties().Count(), 0);
  o->ReadObject(true);  // interprets the data already loaded
  EXPECT_TRUE(o->Interpreted);
  EXPECT_EQ(o->ReadCount, 2);
  EXPECT_EQ(o->TrailingBytes, 0);
  EXPECT_EQ(o->SerialOffset, p.GetExport(1)->SerialOffset);
  // The terminating None is counted as an entry, so two properties give 3.
  ASSERT_EQ(o->GetProperties().Count(), 3);  // Format, USize, None
  EXPECT_EQ(o->GetProperties().GetPropertyValue("usize", {}).AsInteger(), 64);
  o->ReleaseObject();
  EXPECT_TRUE(o->Loaded);
  o->ReleaseObject();
  EXPECT_FALSE(o->Loaded);
  EXPECT_FALSE(o->Interpreted);
  EXPECT_TRUE(o->Data.empty());
  EXPECT_EQ(o->Properties.Count(), 0);
  o->ReleaseObject();  // nothing outstanding: no effect
  EXPECT_EQ(o->ReadCount, 0);
}

// Three bytes follow the end of Noise's property list and are reported, not treated as an error.
// Silence has no data at all: it counts as loaded, but there is nothing to interpret.
TEST_F(PackageReader, TrailingBytesAndEmptyData) {
  PackageBuilder b(69);
  int32_t cls = b.ImportClass("Sound");
  PropertyListWriter props(b);
  props.End();
  auto data = props.Take();
  data.insert(data.end(), {9, 9, 9});
  b.AddExport(cls, "Noise", data);
  b.AddExport(cls, "Silence");
  TUTPackage p;
  p.OpenMemory("x.uax", b.Build());
  TUTObject* noise = p.GetExport(0)->GetInstance();
  EXPECT_NE(dynamic_cast<TUTObjectClassSound*>(noise), nullptr);
  noise->ReadObject(true);
  EXPECT_EQ(noise->TrailingBytes, 3);
  TUTObject* silence = p.GetExport(1)->GetInstance();
  silence->ReadObject(true);
  EXPECT_TRUE(silence->Loaded);
  EXPECT_FALSE(silence->Interpreted);  // nothing to interpret
  EXPECT_EQ(silence->TrailingBytes, -1);
}

// Objects with the HasStack flag carry a frame ahead of their properties. It must be skipped to
// the exact byte, or the property list would be read from the wrong place.
TEST_F(PackageReader, StateFrameIsSkippedBeforeTheProperties) {
  for (int32_t node : {0, 5}) {
    SCOPED_TRACE(node);
    PackageBuilder b(69);
    PropertyListWriter props(b);
    props.Int("Health", 100).End();
    auto frame = test::Concat({test::CompactIndexBytes(node), test::CompactIndexBytes(3),
                               test::Int32Bytes(-1), test::Int32Bytes(-1), test::Int32Bytes(0)});
    // This field exists only when the first one is not 0. The frame is 1 + 1 + 12 = 14 bytes for
    // node 0 and 16 for node 5, as 77 is above 63 and needs two bytes.
    if (node != 0) frame = test::Concat({frame, test::CompactIndexBytes(77)});
    b.AddExport(b.ImportClass("Actor"), "Thing", test::Concat({frame, props.Take()}), 0,
                kUTObjectFlagHasStack);
    TUTPackage p;
    p.OpenMemory("x.u", b.Build());
    TUTObject* o = p.GetExport(0)->GetInstance();
    o->ReadObject(true);
    EXPECT_EQ(o->GetProperties().GetPropertyValueOrZero("Health").AsInteger(), 100);
    EXPECT_EQ(o->TrailingBytes, 0);
  }
}

// Loading and interpreting fail separately: the raw data stays available after a bad property
// list, and the read still has to be released.
TEST_F(PackageReader, InterpretationFailureLeavesTheObjectLoaded) {
  PackageBuilder b(69);
  b.AddExport(b.ImportClass("Decal"), "Broken", {0x7F});  // a name index past the table
  TUTPackage p;
  p.OpenMemory("x.utx", b.Build());
  TUTObject* o = p.GetExport(0)->GetInstance();
  EXPECT_THROW(o->ReadObject(true), EReadingUTProperty);
  EXPECT_TRUE(o->Loaded);
  EXPECT_FALSE(o->Interpreted);
  EXPECT_EQ(o->ReadCount, 1);
  o->ReleaseObject();
  EXPECT_FALSE(o->Loaded);
}

TEST_F(PackageReader, StreamIsReferenceCounted) {
  TUTPackage p(Write("Skins.utx", SkinPackage(69)));
  // The constructor has closed its own use of the stream by the time it returns.
  EXPECT_EQ(p.StreamUseCount(), 0);
  // The bytes can be asked for only while the stream is open; the count is 0 here.
  EXPECT_THROW(p.StreamBytes(), EUTAssertion);
  p.OpenStream();
  p.OpenStream();
  EXPECT_EQ(p.StreamUseCount(), 2);
  EXPECT_GT(p.StreamBytes().size(), 36u);
  TUTObject* o = p.GetExport(1)->GetInstance();
  o->ReadObject(true);
  p.CloseStream();
  p.CloseStream();
  // An extra close must not take the count below 0, or the next open would leave it at 0.
  p.CloseStream();  // at 0: nothing
  EXPECT_EQ(p.StreamUseCount(), 0);
  // The object holds its data itself, so closing the stream does not unload it.
  EXPECT_TRUE(o->Loaded);
  o->ReleaseObject();
}

// The first object is never released, so Open has to deal with one that is still loaded. A pointer
// to it would not be usable after this call.
TEST_F(PackageReader, ReopeningReleasesTheOldObjects) {
  TUTPackage p(Write("Skins.utx", SkinPackage(69)));
  p.GetExport(1)->GetInstance()->ReadObject(true);
  PackageBuilder other(68);
  other.AddExport(other.ImportClass("Mesh"), "Warboss", {});
  p.Open(Write("Other.u", other));
  EXPECT_EQ(p.ExportCount(), 1);
  EXPECT_EQ(p.Version(), 68);
  EXPECT_EQ(p.GetExport(0)->GetObjectName(), "Warboss");
}

// Only the class name picks the reader, without regard to case. WetTexture shares the general
// texture reader, and classes without a row, Package among them, get a plain TUTObject.
TEST_F(PackageReader, ClassFactoryPicksReadersByClassName) {
  PackageBuilder b(69);
  int32_t own = b.AddExport(0, "MyClass");
  b.AddExport(own, "Instance");  // class defined in this file: no reader of its own
  b.AddExport(b.ImportClass("firetexture"), "Fire");
  b.AddExport(b.ImportClass("WetTexture"), "Wet");
  b.AddExport(b.ImportClass("Mover", "Engine"), "Door");
  b.AddExport(b.ImportClass("Package", "Core"), "Group");
  TUTPackage p;
  p.OpenMemory("x.u", b.Build());
  EXPECT_EQ(p.GetExport(0)->GetClassName(), "");
  EXPECT_NE(dynamic_cast<TUTObjectClassClass*>(p.GetExport(0)->GetInstance()), nullptr);
  // Binding the object to a reference first makes typeid give its dynamic type without a call
  // inside the operand. The result is returned by reference because type_info cannot be copied.
  auto classOf = [&](int i) -> const std::type_info& {
    const TUTObject& object = *p.GetExport(i)->GetInstance();
    return typeid(object);
  };
  EXPECT_EQ(classOf(1), typeid(TUTObject));
  EXPECT_EQ(classOf(2), typeid(TUTObjectClassFireTexture));
  EXPECT_EQ(classOf(3), typeid(TUTObjectClassTexture));
  EXPECT_EQ(classOf(4), typeid(TUTObjectClassMover));
  EXPECT_EQ(classOf(5), typeid(TUTObject));

  const auto& rows = UTClassFactory().Rows();
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(rows[0].ClassName, "palette");
  EXPECT_EQ(rows[1].ClassName, "font");
  EXPECT_EQ(rows.back().ClassName, "level");
  // Copied now because rows refers to the factory's own list and would show any change made below.
  size_t before = rows.size();
  TUTClassFactory& f = UTClassFactory();
  f.Register("PALETTE", &CreateUTObject<TUTObject>);  // replaces the row in place
  EXPECT_EQ(f.Rows().size(), before);
  EXPECT_EQ(f.Rows()[0].Creator, &CreateUTObject<TUTObject>);
  // SetUp does this before every test, so a registration that appended rows would make the list
  // grow with each one.
  RegisterReaderClasses();
  EXPECT_EQ(f.Rows().size(), before);
}

// An empty factory must still produce an object, so callers need not handle a class it does not
// know.
TEST_F(PackageReader, UnregisteredFactoryGivesPlainObjects) {
  TUTClassFactory empty;
  EXPECT_EQ(empty.Find("Texture"), nullptr);
  auto created = empty.Create("Texture", nullptr, 0);
  const TUTObject& object = *created;
  EXPECT_EQ(typeid(object), typeid(TUTObject));
}

}  // namespace
}  // namespace korvane
