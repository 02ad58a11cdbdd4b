// Lookup of the weights by name, setting them, and the Param(name,value) file
// loader.
#include "eval/params.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "core/output.h"
#include "core/text.h"
#include "core/regular_file.h"
#include "eval/eval_weights.h"

void CEvalWeights::Set(int index, int16_t value) {
  values_[index] = value;
  NoteChange();
}

void CEvalWeights::SetAll(const std::array<int16_t, kParamCount>& values) {
  values_ = values;
  SelectLevel(level_);
}

CEvalWeights& CEvalWeights::operator=(const CEvalWeights& other) {
  const uint32_t generation = generation_;
  values_ = other.values_;
  std::memcpy(material_, other.material_, sizeof material_);
  std::memcpy(passedBonus_, other.passedBonus_, sizeof passedBonus_);
  pieceSquare_ = other.pieceSquare_;
  level_ = other.level_;
  generation_ = generation;
  NoteChange();
  return *this;
}

// Count 0 is never used: it marks a cache that has not been filled yet.
void CEvalWeights::NoteChange() {
  if (++generation_ == 0) ++generation_;
}

int FindParam(const char* name) {
  for (int i = 0; i < kParamCount; ++i)
    if (Equals(kParamNames[i], name)) return i;
  return -1;
}

namespace {

// A piece of the file is one line of at most 127 characters (a longer line is
// read as several pieces, each judged on its own).
constexpr int kPieceBufferSize = 128;
constexpr size_t kMinLineLength = 11;  // "Param(" + name + "," + value, newline included
constexpr char kPrefix[] = "Param(";
constexpr size_t kPrefixLength = sizeof kPrefix - 1;
constexpr int kMaxNameLength = kPieceBufferSize;

// Stores the value of one Param(name,value) line into `values` and returns
// true; anything else is ignored.
bool ReadParamLine(const char* line, std::array<int16_t, kParamCount>& values) {
  if (std::strlen(line) < kMinLineLength) return false;
  if (std::strncmp(line, kPrefix, kPrefixLength) != 0) return false;
  const char* nameStart = line + kPrefixLength;
  const char* comma = std::strchr(nameStart, ',');
  if (comma == nullptr) return false;  // no comma: no name and no value on this line

  char name[kMaxNameLength];
  const size_t nameLength = static_cast<size_t>(comma - nameStart);
  std::memcpy(name, nameStart, nameLength);
  name[nameLength] = '\0';

  // The reading saturates at the 64-bit range; only the low 16 bits are kept.
  const int64_t value = ParseDecimal64(comma + 1);
  const int index = FindParam(name);
  if (index < 0) return false;
  values[index] = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(value) & 0xFFFFu));
  return true;
}

}  // namespace

void CEvalWeights::LoadFile(const char* path) {
  // Only a regular file: a directory, a FIFO or a device such as /dev/zero
  // would read as nothing or never end.
  FILE* file = OpenRegularFile(path);
  if (file == nullptr) {
    LogMessage("info string Error loading parameters file.\n");
    return;
  }
  char piece[kPieceBufferSize];
  int weightsRead = 0;
  while (std::fgets(piece, sizeof piece, file) != nullptr) weightsRead += ReadParamLine(piece, values_) ? 1 : 0;
  std::fclose(file);
  // A file that names no weight is most likely not a parameter file at all.
  if (weightsRead == 0) {
    LogMessage("info string Error loading parameters file: no Param(name,value) line for a known weight.\n");
    return;
  }
  NoteChange();
  LogMessage("info string parameters file successfully loaded\n");
}
