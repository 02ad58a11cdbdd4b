// The EPD test runner: searches every position of an EPD file with one of the
// two best-first drivers and counts how often the chosen move is one of the
// line's best moves ("bm") or avoids all of its avoid moves ("am").
#pragma once

#include <cstdint>
#include <cstdio>

#include "board/position.h"
#include "tree/engine.h"

constexpr int kEpdLineSize = 768;      // a line is read 767 characters at a time
constexpr int kEpdMoveFieldSize = 48;  // move field and each expected move: 47 characters
constexpr int kEpdExpectedMoves = 3;
// Values up to this are a depth; above it, milliseconds per position.
constexpr int kEpdLargestDepth = 9;

class CEpd {
 public:
  // The runner searches through the engine's Go, on its tree and workers.
  explicit CEpd(CEngine& engineToUse) : engine(engineToUse) {}

  CEngine& engine;
  int32_t solvedResult = 0;  // copied by WriteSummary, read by the sts command
  int64_t nodesResult = 0;
  CPosition positionBoard;  // converts the expected moves of each line
  int32_t value = 0;
  const char* filePath = nullptr;  // no test runs without a file
  TreeDriverKind driver = TreeDriverKind::kDefault;
  int64_t startTime = 0;           // wall-clock seconds
  int64_t endTime = 0;
  int64_t nodesTotal = 0;  // the drivers' expansions over all positions
  char line[kEpdLineSize] = {};
  char fenText[kEpdLineSize] = {};
  char moveField[kEpdMoveFieldSize] = {};
  char expectedMoves[kEpdExpectedMoves][kEpdMoveFieldSize] = {};
  double branchFactorSum = 0.0;  // reported, never added to
  int32_t bestMoveMode = 0;      // 1: "bm", 0: "am"
  int32_t moveFieldLength = 0;
  int32_t solved = 0;
  int32_t failed = 0;
  FILE* input = nullptr;
  FILE* report = nullptr;
  FILE* yesFile = nullptr;
  FILE* noFile = nullptr;
  int32_t score = 0;  // reported in the final line, never added to

  // The runner is meant to be specialised (tests replace the file and search
  // steps), so it is destroyed through its base.
  virtual ~CEpd() = default;

  // The whole test over the file.
  virtual void RunTest();
  // Opens the EPD file and the report files and writes the report header;
  // false when the EPD file cannot be opened.
  virtual bool OpenFiles();
  // Writes the report summary, prints the node rate and closes every file.
  virtual void WriteSummary();
  // Searches the current position and judges the chosen move.
  virtual bool TestPosition();

  // The verdict on a driver's answer for the current line.
  bool JudgeAnswer(const char* answer) const;

 private:
  // Splits the current line into position and move field; false when the
  // line carries no usable move field or no searchable position.
  bool ParseLine();
  void ReadExpectedMoves();
  void WriteDate();
};
