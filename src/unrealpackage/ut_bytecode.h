// The token walker of compiled script code. The code's length in the file is not stored,
// only its size in memory bytes, so the walker reads token by token and adds up memory sizes
// (every compact index counts 4, whatever its length in the file) until the stored size is
// reached. It knows nothing of packages: what it needs from one comes through
// ScriptCodeSource.
#pragma once

#include <cstdint>
#include <string>

#include "platform/byte_reader.h"
#include "unrealpackage/ut_package.h"

namespace korvane {

// Package versions where the code's layout changes.
inline constexpr uint16_t kScriptFirstTokenQuirkVersion = 61;  // token 20 as the first token
inline constexpr uint16_t kScriptToken4OperandVersion = 62;    // token 4 takes an operand

// A hostile stream of nested tokens must not exhaust the stack; real code nests a few dozen
// levels at most.
inline constexpr int kMaxScriptTokenDepth = 1024;

// Script code nested deeper than kMaxScriptTokenDepth.
class EUTScriptTooDeep : public EUTPackageError {
 public:
  using EUTPackageError::EUTPackageError;
};

// What the walker needs from the package that holds the code.
class ScriptCodeSource {
 public:
  virtual ~ScriptCodeSource() = default;
  virtual uint16_t ScriptVersion() const = 0;
  // A compact index designating an object.
  virtual int32_t ReadObjectReference(ByteReader& code) = 0;
  // A compact index designating a name; gives the name's text (empty when outside the table).
  virtual std::string ReadNameReference(ByteReader& code) = 0;
};

// Token bytes the walker handles on their own.
inline constexpr uint8_t kTokenLabelTable = 12;
inline constexpr uint8_t kTokenEndFunctionParms = 22;
inline constexpr uint8_t kTokenExtendedNative = 96;  // 96-111: two-byte native index
inline constexpr uint8_t kTokenFirstNative = 112;    // 112-255: native function t

class ScriptWalker {
 public:
  explicit ScriptWalker(ScriptCodeSource& source) : source_(&source) {}

  // Memory bytes consumed so far.
  int64_t ScriptBytesWalked = 0;
  // Nesting of the token being read; 1 for a top-level token, 0 between tokens.
  int Depth = 0;

  void Reset() {
    ScriptBytesWalked = 0;
    Depth = 0;
  }

  // Reads tokens until the memory bytes walked reach scriptSize. Running it again after
  // that reads nothing.
  void WalkScript(ByteReader& code, int64_t scriptSize);

  // Reads one token with its operands and nested tokens; returns the token byte.
  // Fails with EUnknownUTOpcode, EInvalidUTNativeIndex, EUTScriptTooDeep or the stream's
  // read error.
  uint8_t ReadToken(ByteReader& code);

 private:
  void ReadArguments(ByteReader& code);
  void ReadLabelTable(ByteReader& code);
  void ReadObjectReference(ByteReader& code);
  void ReadNameReference(ByteReader& code);
  void SkipBytes(ByteReader& code, size_t count);

  ScriptCodeSource* source_;
};

}  // namespace korvane
