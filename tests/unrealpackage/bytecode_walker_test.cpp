/*
 * Feeds hand-written bytecode to ScriptWalker and checks two separate counts: the bytes a token
 * occupies in memory and the bytes it takes in the file. The walker pulls operands from a
 * ByteReader and asks TestSource for the script version and for object and name references. The
 * first test reads single tokens from a table, and the later ones cover failures, whole-script
 * walks and nesting depth. In the case labels, E stands for one nested token, and 0x0B serves as
 * the smallest such token.
 */
#include "unrealpackage/ut_bytecode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "unrealpackage/compact_index.h"

namespace korvane {
namespace {

// Names 0-3 of the package the code comes from.
const std::vector<std::string> kNames = {"None", "Label1", "Label2", "none"};

// Stands in for a package: it supplies a chosen version and resolves references without any file
// being opened.
class TestSource : public ScriptCodeSource {
 public:
  explicit TestSource(uint16_t version) : version_(version) {}
  uint16_t ScriptVersion() const override { return version_; }
  // The raw index is returned unresolved, since these tests look at sizes and not at the object
  // referred to. The read still has to advance the code by the index's real length.
  int32_t ReadObjectReference(ByteReader& code) override { return ReadCompactIndex(code); }
  std::string ReadNameReference(ByteReader& code) override {
    int32_t i = ReadCompactIndex(code);
    // An index outside the four names gives an empty string instead of failing, so a bad name does
    // not end the walk here.
    return i >= 0 && i < static_cast<int32_t>(kNames.size()) ? kNames[i] : std::string();
  }

 private:
  uint16_t version_;
};

// One token with its operands, and the two sizes the walker must report for it.
struct TokenCase {
  const char* what;
  uint16_t version;
  std::vector<uint8_t> bytes;
  // An object or name reference counts as 4 bytes here however long its compact index is, so 0x00
  // 0x05 is 1 + 4 = 5. In the label table case, three entries of 4 + 4 bytes and the opcode make
  // 25.
  int64_t memorySize;  // memory bytes of the token with its operands
  // May be less than the length of bytes: for token 4 below version 62 it is 1 of 2, which proves
  // that the following 0x0B was not taken as an operand. The label table case takes 1 + 3 * 5 =
  // 16.
  size_t fileSize;     // bytes it takes in the file
};

// A top-level token read alone: its memory size and its length in the file. 0x0B is a
// one-byte token without operands, 0x16 ends a parameter list.
const TokenCase kTokenCases[] = {
    {"0 object ref, 1-byte index", 69, {0x00, 0x05}, 5, 2},
    {"1 object ref, 2-byte index", 69, {0x01, 0x40, 0x01}, 5, 3},
    {"2 object ref, 5-byte index", 69, {0x02, 0x40, 0x80, 0x80, 0x80, 0x01}, 5, 6},
    {"41 object ref", 69, {0x29, 0x81}, 5, 2},
    {"32 object constant", 69, {0x20, 0xC0, 0x01}, 5, 3},
    {"4 below 62: no operand", 61, {0x04, 0x0B}, 1, 1},
    {"4 from 62: one operand", 62, {0x04, 0x0B}, 2, 2},
    {"5 byte, E", 69, {0x05, 0x07, 0x0B}, 3, 3},
    {"6 word", 69, {0x06, 0x34, 0x12}, 3, 3},
    {"7 word, E", 69, {0x07, 0x34, 0x12, 0x0B}, 4, 4},
    {"8 nothing", 69, {0x08}, 1, 1},
    {"9 word, E", 69, {0x09, 0x01, 0x00, 0x0B}, 4, 4},
    {"10 word 0xFFFF: no operand", 69, {0x0A, 0xFF, 0xFF, 0x0B}, 3, 3},
    {"10 other word: E", 69, {0x0A, 0x01, 0x00, 0x0B}, 4, 4},
    {"12 label table, two labels and None",
     69,
     {0x0C, 0x01, 1, 0, 0, 0, 0x02, 2, 0, 0, 0, 0x00, 0xFF, 0xFF, 0xFF, 0xFF},
     25,
     16},
    {"12 label table ends at None in any case", 69, {0x0C, 0x03, 0, 0, 0, 0}, 9, 6},
    {"13 E", 69, {0x0D, 0x0B}, 2, 2},
    {"14 E", 69, {0x0E, 0x0B}, 2, 2},
    {"15 E, E", 69, {0x0F, 0x0B, 0x0B}, 3, 3},
    {"16 E, E", 69, {0x10, 0x0B, 0x0B}, 3, 3},
    {"26 E, E", 69, {0x1A, 0x0B, 0x0B}, 3, 3},
    {"17 four E", 69, {0x11, 0x0B, 0x0B, 0x0B, 0x0B}, 5, 5},
    {"18 E, word, byte, E", 69, {0x12, 0x0B, 0x01, 0x00, 0x02, 0x0B}, 6, 6},
    {"25 E, word, byte, E", 69, {0x19, 0x0B, 0x01, 0x00, 0x02, 0x0B}, 6, 6},
    {"19 object ref, E", 69, {0x13, 0x40, 0x01, 0x0B}, 6, 4},
    {"20 E, E", 69, {0x14, 0x0B, 0x0B}, 3, 3},
    {"20 first token at 61: byte pairs to 0", 61, {0x14, 0x01, 0xAA, 0x02, 0xBB, 0x00}, 6, 6},
    {"20 first token at 62: E, E", 62, {0x14, 0x0B, 0x0B}, 3, 3},
    {"21 at the top level: nothing", 69, {0x15, 0x0B}, 1, 1},
    {"21 nested: E", 69, {0x0D, 0x15, 0x0B}, 3, 3},
    {"22 nothing", 69, {0x16}, 1, 1},
    {"23 nothing", 69, {0x17}, 1, 1},
    {"24 word, E", 69, {0x18, 0x05, 0x00, 0x0B}, 4, 4},
    {"27 virtual call with two arguments", 69, {0x1B, 0x01, 0x0B, 0x0B, 0x16}, 8, 5},
    {"56 name, args", 69, {0x38, 0x40, 0x01, 0x16}, 6, 4},
    {"28 final call, no arguments", 69, {0x1C, 0x05, 0x16}, 6, 3},
    {"args: a nested 22 belongs to the inner call", 69, {0x1B, 0x01, 0x70, 0x0B, 0x16, 0x16}, 9, 6},
    {"29 int32", 69, {0x1D, 1, 2, 3, 4}, 5, 5},
    {"30 float", 69, {0x1E, 0, 0, 0x80, 0x3F}, 5, 5},
    {"31 string of two characters", 69, {0x1F, 'a', 'b', 0}, 4, 4},
    {"31 empty string", 69, {0x1F, 0}, 2, 2},
    {"33 name constant, 1-byte index", 69, {0x21, 0x00}, 5, 2},
    {"34 three int32", 69, {0x22, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 13, 13},
    {"35 three floats", 69, {0x23, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 13, 13},
    {"36 byte", 69, {0x24, 0x09}, 2, 2},
    {"44 byte", 69, {0x2C, 0x09}, 2, 2},
    {"37 nothing", 69, {0x25}, 1, 1},
    {"38 nothing", 69, {0x26}, 1, 1},
    {"39 nothing", 69, {0x27}, 1, 1},
    {"40 nothing", 69, {0x28}, 1, 1},
    {"42 nothing", 69, {0x2A}, 1, 1},
    {"48 nothing", 69, {0x30}, 1, 1},
    {"49 nothing", 69, {0x31}, 1, 1},
    {"11 nothing", 69, {0x0B}, 1, 1},
    {"43 byte, E", 69, {0x2B, 0x01, 0x0B}, 3, 3},
    {"45 E", 69, {0x2D, 0x0B}, 2, 2},
    {"57 E", 69, {0x39, 0x0B}, 2, 2},
    {"89 E", 69, {0x59, 0x0B}, 2, 2},
    {"46 object ref, E", 69, {0x2E, 0x05, 0x0B}, 6, 3},
    {"47 E, word", 69, {0x2F, 0x0B, 0x10, 0x00}, 4, 4},
    {"50 index, E, E", 69, {0x32, 0x05, 0x0B, 0x0B}, 7, 4},
    {"51 index, E, E", 69, {0x33, 0x40, 0x01, 0x0B, 0x0B}, 7, 5},
    {"52 unicode string of two characters", 69, {0x34, 'a', 0, 'b', 0, 0, 0}, 7, 7},
    {"54 object ref, E", 69, {0x36, 0x05, 0x0B}, 6, 3},
    {"96 with 0x80: native 128, args", 69, {0x60, 0x80, 0x0B, 0x16}, 4, 4},
    {"97 with 0x00: native 256", 69, {0x61, 0x00, 0x16}, 3, 3},
    {"96 with 0x70: native 112, the first valid", 69, {0x60, 0x70, 0x16}, 3, 3},
    {"112 native call with one argument", 69, {0x70, 0x0B, 0x16}, 3, 3},
    {"255 native call without arguments", 69, {0xFF, 0x16}, 2, 2},
};

// Each case gets a new source, walker and reader, so the counts start afresh and the token is the
// first of its script. That matters for token 20 at version 61, which reads differently in first
// place.
TEST(BytecodeWalker, TokenSizes) {
  for (const auto& c : kTokenCases) {
    SCOPED_TRACE(c.what);
    TestSource source(c.version);
    ScriptWalker walker(source);
    ByteReader code(c.bytes);
    walker.ReadToken(code);
    EXPECT_EQ(walker.ScriptBytesWalked, c.memorySize);
    EXPECT_EQ(code.Position(), c.fileSize);
    // Nested tokens raise the depth while they are read; it must be back at 0 once the outer token
    // is done.
    EXPECT_EQ(walker.Depth, 0);
  }
}

// Covers three kinds of failure: opcodes with no meaning, native indexes below 112 (0x6F is 111,
// one short of the first valid), and code that ends inside a token. The last kind includes an
// argument list without its closing 0x16 and a label table without its None entry.
TEST(BytecodeWalker, FailureMessages) {
  struct Case {
    std::vector<uint8_t> bytes;
    std::string message;
    // Tells which exception type is expected, so that a right message on the wrong type still
    // fails.
    enum { Opcode, Native, Read } kind;
  } cases[] = {
      {{0x03, 0x0B}, "Unknown OpCode 0x03. Will try to continue.", Case::Opcode},
      {{0x35, 0x0B}, "Unknown OpCode 0x35. Will try to continue.", Case::Opcode},
      {{0x37, 0x0B}, "Unknown OpCode 0x37. Will try to continue.", Case::Opcode},
      {{0x5A, 0x0B}, "Unknown OpCode 0x5A. Will try to continue.", Case::Opcode},
      {{0x5F, 0x0B}, "Unknown OpCode 0x5F. Will try to continue.", Case::Opcode},
      {{0x0D, 0x5B, 0x0B}, "Unknown OpCode 0x5B. Will try to continue.", Case::Opcode},
      {{0x60, 0x10}, "Invalid native function index 0x10", Case::Native},
      {{0x60, 0x6F}, "Invalid native function index 0x6F", Case::Native},
      {{0x60, 0x00}, "Invalid native function index 0x00", Case::Native},
      {{0x1D, 0x01, 0x02}, "Stream read error", Case::Read},
      {{0x1F, 'a', 'b'}, "Stream read error", Case::Read},
      {{0x1B, 0x01, 0x0B}, "Stream read error", Case::Read},
      {{0x0C, 0x01, 0, 0, 0, 0}, "Stream read error", Case::Read},
  };
  // The unknown opcodes are followed by 0x0B because the walker reads an operand before it reports
  // them; without that byte the end of the code would be reported instead.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    TestSource source(69);
    ScriptWalker walker(source);
    ByteReader code(c.bytes);
    try {
      walker.ReadToken(code);
      // Reached when ReadToken returns normally, which is wrong for each of these cases.
      ADD_FAILURE() << "no failure";
    } catch (const EUnknownUTOpcode& e) {
      EXPECT_EQ(c.kind, Case::Opcode);
      EXPECT_EQ(e.what(), c.message);
    } catch (const EInvalidUTNativeIndex& e) {
      EXPECT_EQ(c.kind, Case::Native);
      EXPECT_EQ(e.what(), c.message);
    } catch (const ReadError& e) {
      EXPECT_EQ(c.kind, Case::Read);
      EXPECT_EQ(e.what(), c.message);
    }
    // Checked after the exception too: the depth must be restored while the stack unwinds, also
    // for the nested 0x0D 0x5B case.
    EXPECT_EQ(walker.Depth, 0);
  }
}

TEST(BytecodeWalker, UnknownOpcodeReadsItsOperandFirst) {
  // The operand is itself invalid: its failure is the one reported.
  TestSource source(69);
  ScriptWalker walker(source);
  // 0x03 is unknown, and its operand 0x60 0x01 asks for native index 1, below 112. A walker that
  // threw on 0x03 at once would give EUnknownUTOpcode here.
  std::vector<uint8_t> bytes = {0x03, 0x60, 0x01};
  ByteReader code(bytes);
  EXPECT_THROW(walker.ReadToken(code), EInvalidUTNativeIndex);
}

// WalkScript takes its limit in memory bytes, not file bytes. Treating the 6 as a file length
// would run on into the 0xEE bytes, which are there to show such an overrun.
TEST(BytecodeWalker, WalkStopsAtTheMemorySize) {
  TestSource source(69);
  ScriptWalker walker(source);
  // return (0x04) of a name constant, then nothing: 1 + 5 memory bytes for 3 file bytes.
  std::vector<uint8_t> bytes = {0x04, 0x21, 0x01, 0xEE, 0xEE};
  ByteReader code(bytes);
  walker.WalkScript(code, 6);
  EXPECT_EQ(walker.ScriptBytesWalked, 6);
  EXPECT_EQ(code.Position(), 3u);
  // A second walk (the class after its state part) reads nothing.
  walker.WalkScript(code, 6);
  // The count carries over between walks on the same walker, so it already stands at 6 and the
  // position does not move.
  EXPECT_EQ(code.Position(), 3u);
  // A size of 0 walks nothing.
  walker.Reset();
  ByteReader again(bytes);
  walker.WalkScript(again, 0);
  EXPECT_EQ(again.Position(), 0u);
}

TEST(BytecodeWalker, Version61Token20OnlyAsTheFirstToken) {
  TestSource source(61);
  ScriptWalker walker(source);
  // Second token of the script: E, E rather than byte pairs.
  std::vector<uint8_t> bytes = {0x0B, 0x14, 0x0B, 0x0B};
  ByteReader code(bytes);
  // The leading 0x0B takes one byte and 0x14 with its two operands three, making 4. Read as byte
  // pairs, the two 0x0B would form one pair and the search for the closing 0 would run off the
  // end.
  walker.WalkScript(code, 4);
  EXPECT_EQ(code.Position(), 4u);
  EXPECT_EQ(walker.ScriptBytesWalked, 4);
}

TEST(BytecodeWalker, DeepNestingFailsInsteadOfOverflowing) {
  // The opening 0x0D bytes and the final 0x0B make depth + 1 nested levels. The first value
  // therefore just reaches the limit, the second passes it by one, and 100000 checks that very
  // deep input meets the same limit and not the end of the call stack.
  for (int depth : {kMaxScriptTokenDepth - 1, kMaxScriptTokenDepth, 100000}) {
    SCOPED_TRACE(depth);
    std::vector<uint8_t> bytes(static_cast<size_t>(depth), 0x0D);  // each takes one E
    bytes.push_back(0x0B);
    TestSource source(69);
    ScriptWalker walker(source);
    ByteReader code(bytes);
    if (depth + 1 <= kMaxScriptTokenDepth) {
      walker.ReadToken(code);
      EXPECT_EQ(code.Position(), bytes.size());
    } else {
      try {
        walker.ReadToken(code);
        ADD_FAILURE() << "no failure";
      } catch (const EUTScriptTooDeep& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Script code is nested too deeply (more than 1024 levels)");
      }
    }
    // Holds on both paths, after a complete read and after the exception.
    EXPECT_EQ(walker.Depth, 0);
  }
}

}  // namespace
}  // namespace korvane
