// `quillmare bench`: a fixed set of depth-limited searches under both drivers
// whose node counts are the same on every machine and with any worker count.
// A change that alters search behaviour changes the signature; every other
// change must keep it.
#pragma once

#include <cstdint>

struct BenchSignature {
  int64_t expansions = 0;
  int64_t probeNodes = 0;
  int64_t elapsedMillis = 0;
  int32_t searches = 0;
  // The one number quoted in commit messages: expansions plus probe nodes.
  int64_t Total() const { return expansions + probeNodes; }
};

// Runs every bench search on an engine of its own with `workerCount` workers,
// standard output silenced, and returns the counts.
BenchSignature RunBenchSignature(int workerCount);

// The signature of Mode strong's search: a fixed depth over the same
// positions with its weights, each from a fresh search. `lines` above 1
// searches that many lines (MultiPV) to the same depth, to measure what they
// cost: its count is then not the signature.
struct StrongBenchSignature {
  int64_t nodes = 0;
  int64_t elapsedMillis = 0;
  int32_t searches = 0;
};
StrongBenchSignature RunStrongBenchSignature(int lines = 1);

// `quillmare bench`: both families. The tree's report ends "Bench: N" (Mode
// exact's signature), the strong search's "Strong bench: N", and the last
// line, "N nodes M nps" as OpenBench reads it, counts both: the number commit
// messages quote.
void PrintBenchSignature(int workerCount);

// `quillmare bench strong [multipv LINES]`: Mode strong's set alone; "Bench: N" is
// its signature (with one line) and the last line its count and speed.
void PrintStrongBenchSignature(int lines = 1);

// `quillmare bench strong threads N [MS]`: the strong set on N threads,
// each position searched for MS milliseconds (1000 when not given) from an
// empty table; prints the depth and the speed of each and the nodes per
// second over all. Not a signature: threads race, so nodes and depths vary.
void PrintStrongThreadsBench(int threadCount, int millis);
