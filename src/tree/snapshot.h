// A bounded snapshot of the tree while it grows: the most visited nodes to a
// depth below a chosen node, with the principal line, the ranked root moves
// and the search's figures; and the mailbox through which another thread asks
// the running search for one.
//
// Consistency: only the driver's thread links nodes, frees them and writes
// their counts; the workers write the values of the children whose probes they
// hold. A snapshot is therefore taken on the driver's thread between two
// expansions (the driver answers the mailbox where it checks its limits) or
// on the command thread while no search runs. The children of a node being
// expanded belong to the probes until they are in: their values are not read
// and they are shown as in flight.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "core/wdl.h"
#include "strong/strong_driver.h"
#include "tree/node.h"

struct CEngine;
class CTreeDriver;

// The nodes a snapshot holds unless asked otherwise, and the most it holds.
constexpr int32_t kDefaultSnapshotNodes = 2000;
constexpr int32_t kMaxSnapshotNodes = 200000;
// Plies below the chosen node a snapshot goes down to unless asked otherwise.
constexpr int32_t kDefaultSnapshotDepth = 64;
// Ranked root moves a snapshot lists at most.
constexpr int kSnapshotRootMoves = 32;
// Moves of the principal line, of each root move's line.
constexpr int kSnapshotLineMoves = 24;

// What a node of the snapshot is.
enum class SnapshotState : uint8_t {
  kLeaf,      // not expanded (or closed without children: a repetition, a mate)
  kExpanded,  // has children
  kRecycled,  // its subtree was freed to make room; it may be expanded again
  kMate,      // its value is a mate
  kInFlight,  // being expanded, or its probe still owes its value
};

// The text a state is written as.
const char* SnapshotStateName(SnapshotState state);

struct SnapshotNode {
  char move[kNodeMoveTextSize] = {};
  // Index of the parent in the snapshot; -1 for the first node.
  int32_t parent = -1;
  int64_t visits = 0;
  // Backed-up value and the probe's own value, from the side that moved into
  // the node; kNoValue when not known (yet).
  int32_t value = kNoValue;
  int32_t probedValue = kNoValue;
  // Plies below the root of the tree.
  int16_t depth = 0;
  // 0 for the child its parent ranks first (BestChild's order), and so on.
  int16_t rank = 0;
  // Children the node has in the tree (the snapshot may show fewer).
  int16_t children = 0;
  SnapshotState state = SnapshotState::kLeaf;
  // A repetition or a position without legal moves: the node cannot grow.
  bool closed = false;
  bool principal = false;
};

// A root move as the ranking lists it.
struct SnapshotRootMove {
  char move[kNodeMoveTextSize] = {};
  int32_t value = kNoValue;
  int64_t visits = 0;
  Wdl wdl{};
  std::string line;
};

// What to take: the node reached by `focus` (moves from the root in
// coordinate text; the walk stops at the first that is not there), then the
// `maxNodes` most visited nodes at most `maxDepth` plies below it.
struct SnapshotRequest {
  int32_t maxNodes = kDefaultSnapshotNodes;
  int32_t maxDepth = kDefaultSnapshotDepth;
  std::vector<std::string> focus;
};

// The figures of the search the snapshot belongs to.
struct SnapshotFigures {
  int64_t expansions = 0;
  // Nodes in the tree (the pool's nodes in use) and the most it may hold.
  int64_t treeNodes = 0;
  int64_t capacity = 0;
  int64_t expansionsPerSecond = 0;
  int64_t elapsedMs = 0;
  // Moves of the principal line.
  int32_t depth = 0;
  // Permille of the tree's memory (Hash less the probe tables) in use.
  int32_t hashPermille = 0;
};

struct TreeSnapshot {
  // False before the first search: no tree to show.
  bool hasTree = false;
  // Taken while the search ran.
  bool running = false;
  // "default" or "bound".
  std::string driver;
  std::string rootFen;
  // The moves from the root to the first node, as far as the focus was found.
  std::vector<std::string> focus;
  // nodes[0] is the focus node; every other node comes after its parent.
  std::vector<SnapshotNode> nodes;
  std::string principalLine;
  std::vector<SnapshotRootMove> rootMoves;
  SnapshotFigures figures;
};

// The snapshot of the pool's tree, figures left as they are; taken on the
// thread that grows the tree (or while none grows it).
void TakeTreeSnapshot(const CNodePool& pool, const SnapshotRequest& request, TreeSnapshot& snapshot);

// The snapshot of the engine's tree with the figures of `driver`'s search at
// `now` (its clock's milliseconds), `running` while the search runs.
void TakeEngineSnapshot(const CEngine& engine, const CTreeDriver& driver, const SnapshotRequest& request,
                        bool running, int64_t now, TreeSnapshot& snapshot);

// The snapshot as JSON text, the format the view's page reads and
// `debug savetree` writes.
std::string TreeSnapshotJson(const TreeSnapshot& snapshot);
// The Mode strong search's lines and figures as JSON text, in the same frame.
std::string StrongProgressJson(const StrongProgress& progress, const char* rootFen);

// One request at a time from another thread to the running search. The asker
// waits; the driver's thread answers where it checks its limits; while no
// search runs, the thread that owns the engine answers instead.
class CSnapshotMailbox {
 public:
  // Posts `request` and waits at most `waitMs` for the answer in `snapshot`;
  // false when nobody answered in time (the request is then withdrawn).
  bool Ask(const SnapshotRequest& request, TreeSnapshot& snapshot, int64_t waitMs);
  // True while a request waits: a cheap read for the driver's loop.
  bool Asked() const { return asked_.load(std::memory_order_acquire); }
  // Answers a waiting request with `take(request, snapshot)`, on the thread
  // that may read the tree.
  template <class Take>
  void Answer(Take&& take) {
    std::lock_guard<std::mutex> guard(lock_);
    if (request_ == nullptr) return;
    take(*request_, *answer_);
    request_ = nullptr;
    answer_ = nullptr;
    asked_.store(false, std::memory_order_release);
    answered_.notify_all();
  }

 private:
  // Askers queue here: one request is posted at a time.
  std::mutex askLock_;
  std::mutex lock_;
  std::condition_variable answered_;
  std::atomic<bool> asked_{false};
  const SnapshotRequest* request_ = nullptr;
  TreeSnapshot* answer_ = nullptr;
};

// Where a driver checks its limits: answers a snapshot request that waits.
void ServeSnapshotRequest(CEngine& engine, const CTreeDriver& driver);
