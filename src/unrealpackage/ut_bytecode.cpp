/*
 * Walks compiled script code token by token to find where it ends, building nothing from it. Each
 * read advances two counts: the stream's position by bytes in the file and ScriptBytesWalked by
 * bytes in memory, which differ for compact indices. ReadToken calls itself for operands and
 * argument lists, and WalkScript repeats it until the memory size is reached. The count carries
 * over between calls, so Reset must come before another script is walked.
 */
#include "unrealpackage/ut_bytecode.h"

#include "util/format.h"
#include "util/strings.h"

namespace korvane {

namespace {

// Memory sizes of the operand kinds.
constexpr int kByteSize = 1;
constexpr int kWordSize = 2;
constexpr int kInt32Size = 4;
constexpr int kFloatSize = 4;
constexpr int kIndexSize = 4;  // a compact index, whatever its length in the file

// Keeps Depth in step even when a nested read throws.
class DepthGuard {
 public:
  // The increment is undone by hand before the throw, because a destructor does not run for an
  // object whose constructor failed. Level 1024 is accepted and level 1025 throws.
  explicit DepthGuard(int& depth) : depth_(depth) {
    if (++depth_ > kMaxScriptTokenDepth) {
      --depth_;
      throw EUTScriptTooDeep(
          Format("Script code is nested too deeply (more than %d levels)", {kMaxScriptTokenDepth}));
    }
  }
  ~DepthGuard() { --depth_; }
  // A copy would lower the depth twice for one increment.
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  int& depth_;
};

}  // namespace

// The size is tested only between top-level tokens, so the last one may pass it: with 9 of 10
// bytes walked, a token 29 (1 + 4 bytes) ends at 14.
void ScriptWalker::WalkScript(ByteReader& code, int64_t scriptSize) {
  while (ScriptBytesWalked < scriptSize) ReadToken(code);
}

// Only for operands that take as many bytes in the file as in memory.
void ScriptWalker::SkipBytes(ByteReader& code, size_t count) {
  code.Skip(count);
  ScriptBytesWalked += static_cast<int64_t>(count);
}

void ScriptWalker::ReadObjectReference(ByteReader& code) {
  source_->ReadObjectReference(code);
  ScriptBytesWalked += kIndexSize;
}

void ScriptWalker::ReadNameReference(ByteReader& code) {
  source_->ReadNameReference(code);
  ScriptBytesWalked += kIndexSize;
}

void ScriptWalker::ReadArguments(ByteReader& code) {
  // Every token consumes at least one byte, so this ends at the latest with the data.
  while (ReadToken(code) != kTokenEndFunctionParms) {
  }
}

// An entry is a name and a 4-byte value, 8 memory bytes in all. The closing None entry has its
// value too, so the test comes after both are consumed.
void ScriptWalker::ReadLabelTable(ByteReader& code) {
  for (;;) {
    std::string name = source_->ReadNameReference(code);
    code.Skip(4);
    ScriptBytesWalked += kIndexSize + kInt32Size;
    if (SameText(name, "None")) break;
  }
}

uint8_t ScriptWalker::ReadToken(ByteReader& code) {
  // Stands before the first read, so a token nested too deeply throws with nothing consumed.
  DepthGuard guard(Depth);
  const uint8_t token = code.ReadByte();
  ScriptBytesWalked += 1;
  const uint16_t version = source_->ScriptVersion();

  auto e = [&] { ReadToken(code); };

  switch (token) {
    case 0:
    case 1:
    case 2:
    case 41:
    case 32:
      ReadObjectReference(code);
      break;
    case 4:
      if (version >= kScriptToken4OperandVersion) e();
      break;
    case 5:
    case 43:
      SkipBytes(code, kByteSize);
      e();
      break;
    case 6:
      SkipBytes(code, kWordSize);
      break;
    case 7:
    case 9:
    case 24:
      SkipBytes(code, kWordSize);
      e();
      break;
    case 8:
    case 11:
    case 22:
    case 23:
    case 37:
    case 38:
    case 39:
    case 40:
    case 42:
    case 48:
    case 49:
      break;
    case 10: {
      // Read rather than skipped, because the value decides: after 0xFFFF no expression follows.
      const uint16_t skip = code.ReadWord();
      ScriptBytesWalked += kWordSize;
      if (skip != 0xFFFF) e();
      break;
    }
    case kTokenLabelTable:
      ReadLabelTable(code);
      break;
    case 13:
    case 14:
      e();
      break;
    case 15:
    case 16:
    case 26:
      e();
      e();
      break;
    case 17:
      e();
      e();
      e();
      e();
      break;
    case 18:
    case 25:
      e();
      SkipBytes(code, kWordSize + kByteSize);
      e();
      break;
    case 19:
    case 46:
    case 54:
      ReadObjectReference(code);
      e();
      break;
    case 20:
      // The token byte is already counted, so a total of 1 means this is the script's first token.
      if (version == kScriptFirstTokenQuirkVersion && ScriptBytesWalked == 1) {
        // Old compilers wrote byte pairs here, ended by a 0 byte.
        for (;;) {
          const uint8_t b = code.ReadByte();
          ScriptBytesWalked += kByteSize;
          if (b == 0) break;
          SkipBytes(code, kByteSize);
        }
      } else {
        e();
        e();
      }
      break;
    case 21:
      // Depth is 1 for a top-level token, which here has no operand; one is read only when this
      // token is itself nested.
      if (Depth != 1) e();
      break;
    case 27:
    case 56:
      ReadNameReference(code);
      ReadArguments(code);
      break;
    case 28:
      ReadObjectReference(code);
      ReadArguments(code);
      break;
    case 29:
      SkipBytes(code, kInt32Size);
      break;
    case 30:
      SkipBytes(code, kFloatSize);
      break;
    case 31: {
      const std::string text = code.ReadCString();
      // The added 1 counts the terminating zero, which is not part of the text: "abc" takes 4
      // bytes.
      ScriptBytesWalked += static_cast<int64_t>(text.size()) + 1;
      break;
    }
    case 33:
      ReadNameReference(code);
      break;
    case 34:
      SkipBytes(code, 3 * kInt32Size);
      break;
    case 35:
      SkipBytes(code, 3 * kFloatSize);
      break;
    case 36:
    case 44:
      SkipBytes(code, kByteSize);
      break;
    case 47:
      e();
      SkipBytes(code, kWordSize);
      break;
    case 50:
    case 51:
      ReadObjectReference(code);
      e();
      e();
      break;
    case 52:
      while (code.ReadWord() != 0) ScriptBytesWalked += kWordSize;
      // The loop counted only the words before the zero; this adds the zero itself. Three words
      // and the zero make 8 bytes.
      ScriptBytesWalked += kWordSize;
      break;
    case 3:
    case 53:
    case 55:
    case 90:
    case 91:
    case 92:
    case 93:
    case 94:
    case 95:
      // The operand is consumed before the throw, so the stream and the count stand behind it if
      // the caller goes on.
      e();
      throw EUnknownUTOpcode(Format("Unknown OpCode 0x%-2.2x. Will try to continue.", {token}));
    default:
      if (token >= 45 && token <= 89) {
        // 45 and 57-89: one operand expression.
        e();
      } else if (token >= kTokenExtendedNative && token < kTokenFirstNative) {
        const uint8_t low = code.ReadByte();
        ScriptBytesWalked += kByteSize;
        // Token 97 with low byte 5 gives 1 * 256 + 5 = 261. With token 96 the index is the low
        // byte alone, so low bytes below 112 are refused.
        const int index = (token - kTokenExtendedNative) * 256 + low;
        if (index < kTokenFirstNative)
          throw EInvalidUTNativeIndex(Format("Invalid native function index 0x%-2.2x", {index}));
        ReadArguments(code);
      } else {
        // 112-255: a native function call with index t.
        ReadArguments(code);
      }
      break;
  }
  return token;
}

}  // namespace korvane
