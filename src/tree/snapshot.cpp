// The bounded snapshot of the tree, its JSON text and the mailbox.
#include "tree/snapshot.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "core/score.h"
#include "tree/engine.h"

namespace {

// Turns a live search tree into a bounded copy and then into JSON text. TakeEngineSnapshot calls
// TakeTreeSnapshot, which follows the best line from the root, walks down the requested focus,
// lets CSnapshotBuilder pick nodes and finally ranks the root moves; the engine's and the driver's
// figures are added afterwards. The tree is read without any lock here, so these calls belong on
// the thread that grows the tree, or to a time when none grows it. Another thread goes through the
// mailbox: Ask posts pointers and sleeps, and ServeSnapshotRequest fills the asker's snapshot from
// the search's side. TreeSnapshotJson and StrongProgressJson work only on the copied data.
constexpr int64_t kMillisPerSecond = 1000;
constexpr int64_t kPermille = 1000;

// True when `a` ranks above `b` as BestChild sees them.
bool RanksAbove(const CNode* a, const CNode* b) {
  // The optimistic bound only breaks ties between equal values, so 40 with a bound of 90 ranks
  // below 41 with a bound of 50.
  return a->value > b->value || (a->value == b->value && a->optimistic > b->optimistic);
}

// A node waiting to enter the snapshot. The visited children of a node wait
// in one group, the most visited first; its children never visited yet wait
// behind them, one at a time in the order of the tree (`unvisited`).
struct Candidate {
  const CNode* node;
  int32_t parent;
  // One past the group's last slot in the candidate list. It stays 0 for unvisited candidates,
  // which are chained through the tree's sibling links instead.
  int32_t groupEnd;
  int16_t depth;
  bool unvisited;
};

// The order of the tests decides between states that overlap. In flight comes first so that the
// value of a node still owned by a probe is not read, and a node with a mate value is shown as a
// mate even when it has children.
SnapshotState StateOf(const CNode& node, bool pending) {
  if (pending || node.expanding != 0) return SnapshotState::kInFlight;
  if (node.recycled != 0) return SnapshotState::kRecycled;
  if (node.value != kNoValue && IsTreeMateValue(node.value)) return SnapshotState::kMate;
  if (node.firstChild != nullptr) return SnapshotState::kExpanded;
  return SnapshotState::kLeaf;
}

// The next child of `node`'s parent after it that was never visited, or null.
const CNode* NextUnvisited(const CNode* node) {
  while (node != nullptr && node->visits > 0) node = node->nextSibling;
  return node;
}

// Where a node ranks among its siblings as BestChild sees them (the earlier
// of equals first); while its parent's probes are in flight, its place.
int16_t RankAmongSiblings(const CNode& node) {
  // Counts the siblings that come before the node, without sorting. With equal bounds, children
  // valued 30, 50, 50 in tree order get ranks 2, 0, 1: the second 50 counts the first because that
  // one stands earlier and is not ranked below it.
  const CNode* parent = node.parent;
  if (parent == nullptr) return 0;
  int16_t rank = 0;
  bool before = true;
  for (const CNode* sibling = parent->firstChild; sibling != nullptr; sibling = sibling->nextSibling) {
    if (sibling == &node) {
      before = false;
      continue;
    }
    // Values may still be changing under the probes here, so only the position in the sibling list
    // is used.
    if (parent->expanding != 0) {
      if (before) ++rank;
    } else if (RanksAbove(sibling, &node) || (before && !RanksAbove(&node, sibling))) {
      ++rank;
    }
  }
  return rank;
}

// Picks nodes best first with a heap of candidates. The heap holds at most one candidate per
// emitted node, its next child in line; taking that child puts its successor in its place. A
// parent is therefore emitted before its children, and a node with many children costs one heap
// entry rather than one per child.
class CSnapshotBuilder {
 public:
  CSnapshotBuilder(const SnapshotRequest& request, TreeSnapshot& snapshot) : request_(request), snapshot_(snapshot) {}

  void Build(const CNode* top, int16_t topDepth, const CNode* const* principal, int principalCount) {
    principal_ = principal;
    principalCount_ = principalCount;
    // At least one node is kept, whatever was asked, so the top node is always emitted and a
    // request for 0 or a negative number still gives a usable snapshot.
    const int32_t most = std::clamp(request_.maxNodes, 1, kMaxSnapshotNodes);
    snapshot_.nodes.reserve(static_cast<size_t>(most));
    emitted_.reserve(static_cast<size_t>(most));
    Emit(Candidate{top, -1, 0, topDepth, false});
    // The depth limit counts from the top node but is stored as plies from the root. Clamping the
    // request to 16384 before adding keeps a huge maxDepth from overflowing the 16-bit depth.
    deepest_ = static_cast<int16_t>(topDepth + std::clamp(request_.maxDepth, 0, 1 << 14));
    if (topDepth < deepest_) AddChildren(0);
    // Example: the top has children A with 50 visits, B with 30 and C with none, and A's best
    // child has 20. The order is A, B, then A's child; C entered the heap when B left it, but with
    // 0 visits it waits behind them.
    while (!heap_.empty() && static_cast<int32_t>(snapshot_.nodes.size()) < most) {
      std::pop_heap(heap_.begin(), heap_.end(), MoreVisited{candidates_});
      const int32_t at = heap_.back();
      heap_.pop_back();
      // A copy, not a reference: the pushes below can make the candidate list reallocate while the
      // candidate is still needed.
      const Candidate candidate = candidates_[static_cast<size_t>(at)];
      if (candidate.unvisited) {
        PushUnvisited(NextUnvisited(candidate.node->nextSibling), candidate.parent, candidate.depth);
      } else if (at + 1 < candidate.groupEnd) {
        Push(at + 1);
      } else {
        // The visited group is used up, so the unvisited siblings follow, searched from the
        // parent's first child because the group was sorted and no longer tells the tree order.
        PushUnvisited(NextUnvisited(candidate.node->parent->firstChild), candidate.parent, candidate.depth);
      }
      const int32_t index = Emit(candidate);
      if (candidate.depth < deepest_) AddChildren(index);
    }
  }

 private:
  // Compares slots by what they refer to. It holds the list itself rather than its elements, so it
  // stays usable when the list grows.
  struct MoreVisited {
    const std::vector<Candidate>& candidates;
    // The heap's top is the most visited; of equals, the one found first.
    bool operator()(int32_t a, int32_t b) const {
      const int64_t va = candidates[static_cast<size_t>(a)].node->visits;
      const int64_t vb = candidates[static_cast<size_t>(b)].node->visits;
      return va != vb ? va < vb : a > b;
    }
  };

  void Push(int32_t at) {
    heap_.push_back(at);
    std::push_heap(heap_.begin(), heap_.end(), MoreVisited{candidates_});
  }

  void PushUnvisited(const CNode* node, int32_t parent, int16_t depth) {
    // Null means the siblings have run out; the parent then has no further entry in the heap.
    if (node == nullptr) return;
    candidates_.push_back(Candidate{node, parent, 0, depth, true});
    Push(static_cast<int32_t>(candidates_.size()) - 1);
  }

  int32_t Emit(const Candidate& candidate) {
    const CNode& node = *candidate.node;
    // The children of a node being expanded belong to the probes.
    const bool pending = node.parent != nullptr && node.parent->expanding != 0;
    SnapshotNode out;
    // Copies the whole fixed-size field and then sets its last byte, so the text is terminated
    // even if it filled the field.
    std::memcpy(out.move, node.moveText, sizeof out.move);
    out.move[kNodeMoveTextSize - 1] = '\0';
    out.parent = candidate.parent;
    out.visits = node.visits;
    // While the parent's probes are out, both values stay kNoValue and appear as null in the JSON.
    if (!pending) {
      out.value = node.value;
      out.probedValue = node.probedValue;
    }
    out.depth = candidate.depth;
    out.rank = RankAmongSiblings(node);
    int16_t children = 0;
    for (const CNode* child = node.firstChild; child != nullptr; child = child->nextSibling) ++children;
    out.children = children;
    out.state = StateOf(node, pending);
    out.closed = node.status == -1 && node.firstChild == nullptr;
    // Compares node addresses, so a node below a focus is marked too when the line from the root
    // passes through it. The root itself is not marked, because the line starts with its first
    // move.
    for (int i = 0; i < principalCount_; ++i) out.principal = out.principal || principal_[i] == &node;
    snapshot_.nodes.push_back(out);
    emitted_.push_back(&node);
    return static_cast<int32_t>(snapshot_.nodes.size()) - 1;
  }

  // The children of the node emitted at `index` join the candidates: the
  // visited ones as a group, the most visited first, then the others.
  void AddChildren(int32_t index) {
    const CNode* node = emitted_[static_cast<size_t>(index)];
    if (node->firstChild == nullptr) return;
    const int16_t depth = static_cast<int16_t>(snapshot_.nodes[static_cast<size_t>(index)].depth + 1);
    const auto first = static_cast<int32_t>(candidates_.size());
    for (const CNode* child = node->firstChild; child != nullptr; child = child->nextSibling) {
      if (child->visits > 0) candidates_.push_back(Candidate{child, index, 0, depth, false});
    }
    const auto end = static_cast<int32_t>(candidates_.size());
    // With no visited child there is no group to sort, and the chain of unvisited children starts
    // at once.
    if (first == end) {
      PushUnvisited(NextUnvisited(node->firstChild), index, depth);
      return;
    }
    // Sorts only the slots just appended. Earlier slots must not move, since the heap refers to
    // them by index.
    std::sort(candidates_.begin() + first, candidates_.end(), [](const Candidate& a, const Candidate& b) {
      return a.node->visits > b.node->visits || (a.node->visits == b.node->visits && a.node < b.node);
    });
    // The end is known only once the whole group has been appended, so it is filled in afterwards.
    for (int32_t i = first; i < end; ++i) candidates_[static_cast<size_t>(i)].groupEnd = end;
    Push(first);
  }

  const SnapshotRequest& request_;
  TreeSnapshot& snapshot_;
  const CNode* const* principal_ = nullptr;
  int principalCount_ = 0;
  int16_t deepest_ = 0;
  // Only grows during a build, which keeps the indexes in heap_ valid.
  std::vector<Candidate> candidates_;
  std::vector<int32_t> heap_;
  // Runs parallel to snapshot_.nodes: the same index gives the tree node a row was copied from,
  // which AddChildren needs to reach the children.
  std::vector<const CNode*> emitted_;
};

// The line BestChild follows below `node`, at most `most` nodes into
// `line`; it stops at a node being expanded, whose children the probes hold.
int FollowBestLine(const CNode* node, const CNode** line, int most) {
  // The given node is not part of the line. The result is 0 when it is null, is being expanded or
  // has no best child.
  int count = 0;
  while (node != nullptr && node->expanding == 0 && count < most) {
    const CNode* next = BestChild(node);
    if (next == nullptr) break;
    line[count++] = next;
    node = next;
  }
  return count;
}

std::string LineText(const CNode* const* line, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += ' ';
    text += line[i]->moveText;
  }
  return text;
}

// Mate scores bypass the material-based conversion and count as a certain win or loss by their
// sign.
Wdl ChancesOf(int value, int material) {
  if (IsMateScore(value)) return value > 0 ? WdlWin() : WdlLoss();
  return WdlFromScore(value, material);
}

// Leaves the list empty while the root's own probes are out, as its children's values cannot be
// read then. Children without a value are left out too, so the list can be shorter than the number
// of root moves.
void RankRootMoves(const CNode* root, TreeSnapshot& snapshot) {
  if (root->expanding != 0) return;
  const CNode* ranked[kMaxChildren];
  int count = 0;
  for (const CNode* child = root->firstChild; child != nullptr && count < kMaxChildren; child = child->nextSibling) {
    if (child->value != kNoValue) ranked[count++] = child;
  }
  // A stable sort keeps equal moves in tree order, which agrees with the ranks given by
  // RankAmongSiblings.
  std::stable_sort(ranked, ranked + count, [](const CNode* a, const CNode* b) { return RanksAbove(a, b); });
  const int material = MaterialOfFen(snapshot.rootFen.c_str());
  for (int i = 0; i < count && i < kSnapshotRootMoves; ++i) {
    const CNode* child = ranked[i];
    SnapshotRootMove move;
    std::memcpy(move.move, child->moveText, sizeof move.move);
    move.move[kNodeMoveTextSize - 1] = '\0';
    move.value = child->value;
    move.visits = child->visits;
    move.wdl = ChancesOf(child->value, material);
    const CNode* line[kSnapshotLineMoves + 1];
    line[0] = child;
    // The root move takes the first place, so at most kSnapshotLineMoves - 1 moves are added: with
    // 24, the move itself and up to 23 after it.
    const int length = 1 + FollowBestLine(child, line + 1, kSnapshotLineMoves - 1);
    move.line = LineText(line, length);
    snapshot.rootMoves.push_back(std::move(move));
  }
}

void AppendInt(std::string& out, int64_t value) {
  // The longest 64-bit value needs 20 characters and the terminator, so 24 bytes are enough.
  char text[24];
  std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
  out += text;
}

// A value as JSON: null when not known.
void AppendValue(std::string& out, int32_t value) {
  // Both signs are tested because a value seen from the other side is negated, and an unknown one
  // must not come out as a number.
  if (value == kNoValue || value == -kNoValue) {
    out += "null";
  } else {
    AppendInt(out, value);
  }
}

// Text as a JSON string; the engine's texts are printable ASCII, anything
// else is escaped.
void AppendString(std::string& out, const std::string& text) {
  out += '"';
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
      out += escaped;
    } else {
      out += c;
    }
  }
  out += '"';
}

// The key is written without escaping, so it must not contain quotes or backslashes.
void AppendKey(std::string& out, const char* key) {
  out += '"';
  out += key;
  out += "\":";
}

// The score as the progress lines show it: {"cp": N} or {"mate": N}.
void AppendScore(std::string& out, int32_t value) {
  if (value == kNoValue || value == -kNoValue) {
    out += "null";
    return;
  }
  out += IsMateScore(value) ? "{\"mate\":" : "{\"cp\":";
  AppendInt(out, IsMateScore(value) ? MateInMoves(value) : value);
  out += '}';
}

}  // namespace

// The names go into the JSON unescaped, so they must stay plain words. A value outside the enum
// also comes out as "leaf".
const char* SnapshotStateName(SnapshotState state) {
  switch (state) {
    case SnapshotState::kExpanded:
      return "expanded";
    case SnapshotState::kRecycled:
      return "recycled";
    case SnapshotState::kMate:
      return "mate";
    case SnapshotState::kInFlight:
      return "inflight";
    case SnapshotState::kLeaf:
      break;
  }
  return "leaf";
}

// Clears the lists first, so a snapshot object can be reused. Without a root it returns with empty
// lists and hasTree false. The best line is taken from the root even when a focus is given.
void TakeTreeSnapshot(const CNodePool& pool, const SnapshotRequest& request, TreeSnapshot& snapshot) {
  snapshot.nodes.clear();
  snapshot.focus.clear();
  snapshot.rootMoves.clear();
  snapshot.principalLine.clear();
  const CNode* root = pool.currentRoot;
  snapshot.hasTree = root != nullptr;
  snapshot.rootFen = pool.RootText();
  if (root == nullptr) return;
  const CNode* principal[kSnapshotLineMoves];
  const int principalCount = FollowBestLine(root, principal, kSnapshotLineMoves);
  snapshot.principalLine = LineText(principal, principalCount);
  // The focus: down the moves as long as they are there and their values settled.
  const CNode* top = root;
  int16_t depth = 0;
  for (const std::string& move : request.focus) {
    // Children of a node being expanded belong to the probes, so the walk ends here and this node
    // becomes the top. The stored focus then holds only the moves really followed, and depth
    // equals its length.
    if (top->expanding != 0) break;
    const CNode* next = nullptr;
    for (const CNode* child = top->firstChild; child != nullptr && next == nullptr; child = child->nextSibling) {
      if (move == child->moveText) next = child;
    }
    if (next == nullptr) break;
    snapshot.focus.push_back(move);
    top = next;
    ++depth;
  }
  CSnapshotBuilder(request, snapshot).Build(top, depth, principal, principalCount);
  RankRootMoves(root, snapshot);
}

void TakeEngineSnapshot(const CEngine& engine, const CTreeDriver& driver, const SnapshotRequest& request,
                        bool running, int64_t now, TreeSnapshot& snapshot) {
  TakeTreeSnapshot(engine.NodePool(), request, snapshot);
  snapshot.running = running;
  snapshot.driver = engine.TreeGrownBy() == TreeDriverKind::kBound ? "bound" : "default";
  SnapshotFigures& figures = snapshot.figures;
  figures.expansions = driver.expansionCount;
  figures.treeNodes = engine.NodePool().AllocatedCount() - engine.NodePool().FreeCount();
  figures.capacity = engine.NodePool().Capacity();
  // A finished search is measured to its end time, so its figures do not change with later
  // snapshots. Negative spans become 0.
  figures.elapsedMs = std::max<int64_t>((running ? now : driver.endTime) - driver.startTime, 0);
  // Example: 500 expansions in 250 ms give 2000 per second. With no measurable time the count
  // itself stands in, which avoids dividing by zero.
  figures.expansionsPerSecond =
      figures.elapsedMs > 0 ? figures.expansions * kMillisPerSecond / figures.elapsedMs : figures.expansions;
  figures.depth = 0;
  // Counts moves by the spaces between them: "e2e4 e7e5 g1f3" has two spaces, and the step below
  // adds one to make 3. An empty line stays at 0.
  for (const char c : snapshot.principalLine) figures.depth += c == ' ' ? 1 : 0;
  if (!snapshot.principalLine.empty()) ++figures.depth;
  // Example: 1500 nodes of a capacity of 6000 give 250. The result is capped at 1000, and a pool
  // without capacity gives 0.
  figures.hashPermille =
      figures.capacity > 0 ? static_cast<int32_t>(std::min(figures.treeNodes * kPermille / figures.capacity, kPermille)) : 0;
}

// Commas and brackets are written by hand, so a new field must bring its own separator. The
// reserved size is an estimate; the string still grows if the text is longer.
std::string TreeSnapshotJson(const TreeSnapshot& snapshot) {
  std::string out;
  // About 110 characters a node.
  out.reserve(512 + snapshot.nodes.size() * 112 + snapshot.rootMoves.size() * 200);
  out += "{\"kind\":\"tree\",";
  AppendKey(out, "hasTree");
  out += snapshot.hasTree ? "true," : "false,";
  AppendKey(out, "running");
  out += snapshot.running ? "true," : "false,";
  AppendKey(out, "driver");
  AppendString(out, snapshot.driver);
  out += ',';
  AppendKey(out, "rootFen");
  AppendString(out, snapshot.rootFen);
  out += ',';
  AppendKey(out, "focus");
  out += '[';
  for (size_t i = 0; i < snapshot.focus.size(); ++i) {
    if (i > 0) out += ',';
    AppendString(out, snapshot.focus[i]);
  }
  out += "],";
  AppendKey(out, "principalLine");
  AppendString(out, snapshot.principalLine);
  out += ',';
  const SnapshotFigures& figures = snapshot.figures;
  out += "\"figures\":{";
  AppendKey(out, "expansions");
  AppendInt(out, figures.expansions);
  out += ',';
  AppendKey(out, "nodes");
  AppendInt(out, figures.treeNodes);
  out += ',';
  AppendKey(out, "capacity");
  AppendInt(out, figures.capacity);
  out += ',';
  AppendKey(out, "expansionsPerSecond");
  AppendInt(out, figures.expansionsPerSecond);
  out += ',';
  AppendKey(out, "timeMs");
  AppendInt(out, figures.elapsedMs);
  out += ',';
  AppendKey(out, "depth");
  AppendInt(out, figures.depth);
  out += ',';
  AppendKey(out, "hashPermille");
  AppendInt(out, figures.hashPermille);
  out += "},\"rootMoves\":[";
  for (size_t i = 0; i < snapshot.rootMoves.size(); ++i) {
    const SnapshotRootMove& move = snapshot.rootMoves[i];
    if (i > 0) out += ',';
    out += "{\"move\":";
    AppendString(out, move.move);
    out += ",\"value\":";
    AppendValue(out, move.value);
    out += ",\"score\":";
    AppendScore(out, move.value);
    out += ",\"visits\":";
    AppendInt(out, move.visits);
    out += ",\"wdl\":[";
    AppendInt(out, move.wdl.win);
    out += ',';
    AppendInt(out, move.wdl.draw);
    out += ',';
    AppendInt(out, move.wdl.loss);
    out += "],\"line\":";
    AppendString(out, move.line);
    out += '}';
  }
  // The nodes as rows: [move, parent, visits, value, probe, depth, rank, children, state, closed, principal].
  out += "],\"nodeFields\":[\"move\",\"parent\",\"visits\",\"value\",\"probe\",\"depth\",\"rank\",\"children\","
         "\"state\",\"closed\",\"principal\"],\"nodes\":[";
  // Rows carry no keys, so the order of the appends must match nodeFields above. The parent is an
  // index into these same rows, which is why they are written in snapshot order.
  for (size_t i = 0; i < snapshot.nodes.size(); ++i) {
    const SnapshotNode& node = snapshot.nodes[i];
    if (i > 0) out += ',';
    out += '[';
    AppendString(out, node.move);
    out += ',';
    AppendInt(out, node.parent);
    out += ',';
    AppendInt(out, node.visits);
    out += ',';
    AppendValue(out, node.value);
    out += ',';
    AppendValue(out, node.probedValue);
    out += ',';
    AppendInt(out, node.depth);
    out += ',';
    AppendInt(out, node.rank);
    out += ',';
    AppendInt(out, node.children);
    out += ",\"";
    out += SnapshotStateName(node.state);
    // Also closes the quote opened before the state's name.
    out += node.closed ? "\",1," : "\",0,";
    out += node.principal ? "1]" : "0]";
  }
  out += "]}";
  return out;
}

std::string StrongProgressJson(const StrongProgress& progress, const char* rootFen) {
  std::string out = "{\"kind\":\"strong\",";
  AppendKey(out, "rootFen");
  AppendString(out, rootFen != nullptr ? rootFen : "");
  out += ",\"lines\":[";
  // Until a depth is recorded the list stays empty; after that it holds one line. A null rootFen
  // is written as an empty string.
  if (progress.depth > 0) {
    out += "{\"depth\":";
    AppendInt(out, progress.depth);
    out += ",\"seldepth\":";
    AppendInt(out, progress.selDepth);
    out += ",\"score\":";
    AppendScore(out, progress.score);
    out += ",\"line\":";
    AppendString(out, progress.line);
    out += '}';
  }
  out += "],\"figures\":{";
  AppendKey(out, "nodes");
  AppendInt(out, progress.nodes);
  out += ',';
  AppendKey(out, "nodesPerSecond");
  AppendInt(out, progress.nodesPerSecond);
  out += ',';
  AppendKey(out, "timeMs");
  AppendInt(out, progress.elapsedMs);
  out += ',';
  AppendKey(out, "depth");
  AppendInt(out, progress.depth);
  out += ',';
  AppendKey(out, "hashPermille");
  AppendInt(out, progress.hashfull);
  out += "}}";
  return out;
}

// Posts pointers to the caller's own objects, so both must outlive the call. The outer lock is
// held throughout, so a second asker waits for its turn first, and that wait is not counted in
// waitMs.
bool CSnapshotMailbox::Ask(const SnapshotRequest& request, TreeSnapshot& snapshot, int64_t waitMs) {
  std::lock_guard<std::mutex> turn(askLock_);
  std::unique_lock<std::mutex> guard(lock_);
  request_ = &request;
  answer_ = &snapshot;
  asked_.store(true, std::memory_order_release);
  // Answer clears request_ when it is done, and that is the signal tested here, so a spurious
  // wakeup does not count as an answer. Answer fills the snapshot while holding lock_, so a
  // timeout that falls during the filling waits for it to finish and then counts as answered; the
  // call can thus last longer than waitMs.
  const bool answered =
      answered_.wait_for(guard, std::chrono::milliseconds(waitMs), [this] { return request_ == nullptr; });
  if (!answered) {
    // Withdrawn under the lock, so a later Answer finds no request and does not write through
    // pointers whose objects may be gone.
    request_ = nullptr;
    answer_ = nullptr;
    asked_.store(false, std::memory_order_release);
  }
  return answered;
}

// The flag is read first so that the usual case, with nobody asking, takes no lock. It is only a
// hint: Answer checks the request again under the lock, since the asker may have given up in
// between.
void ServeSnapshotRequest(CEngine& engine, const CTreeDriver& driver) {
  if (!engine.Snapshots().Asked()) return;
  engine.Snapshots().Answer([&](const SnapshotRequest& request, TreeSnapshot& snapshot) {
    TakeEngineSnapshot(engine, driver, request, true, engine.Now(), snapshot);
  });
}
