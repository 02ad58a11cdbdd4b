// The live view's hold on the engine.
#include "view/view_engine.h"

#include <chrono>
#include <sstream>

#include "core/output.h"
#include "tree/engine.h"
#include "uci/command_queue.h"
#include "uci/uci.h"

namespace {

// Runs the chess engine on a thread of its own and lets other threads command it and read its
// state. Commands go through the queue to Loop, which hands each line to the UCI front end. The
// engine's output comes back through the sink, is picked apart into fields, and leaves again as
// JSON. One mutex guards those fields and the line counters; a second one lets Run and StartSearch
// take turns. A new command first stops the running one and waits until the counters agree.
constexpr char kInfoString[] = "info string ";
constexpr char kBestMove[] = "bestmove ";

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The word after `key` in the progress line's words, or empty.
std::string WordAfter(const std::vector<std::string>& words, const char* key) {
  // The first match wins, and a key that is the last word counts as having no value.
  for (size_t i = 0; i + 1 < words.size(); ++i) {
    if (words[i] == key) return words[i + 1];
  }
  return {};
}

int64_t NumberAfter(const std::vector<std::string>& words, const char* key) {
  const std::string word = WordAfter(words, key);
  return word.empty() ? 0 : std::strtoll(word.c_str(), nullptr, 10);
}

void AppendJsonString(std::string& out, const std::string& text) {
  out += '"';
  for (const char c : text) {
    // Quotes and backslashes are escaped, and control bytes below 0x20 are dropped. The cast
    // matters where char is signed: UTF-8 bytes from 0x80 up would be negative and be dropped too.
    if (c == '"' || c == '\\') out += '\\';
    if (static_cast<unsigned char>(c) >= 0x20) out += c;
  }
  out += '"';
}

}  // namespace

// A size of 0 or less keeps the engine's own hash size, which is then read back into the options.
// The thread starts last, because Loop uses the queue and its output needs the sink in place.
CViewEngine::CViewEngine(int32_t hashMegabytes) : uci_(std::make_unique<CUci>()) {
  CEngine& engine = uci_->engine;
  if (hashMegabytes > 0) engine.SetHash(hashMegabytes);
  options_.hashMegabytes = engine.HashMegabytes();
  engine.NodePool().SetCapacity(TreeNodeCapacity(engine.Workers(), engine.HashMegabytes()));
  commands_ = std::make_unique<CCommandQueue>(engine.Control());
  uci_->commands = commands_.get();
  SetOutputSink(&CViewEngine::ReadLine, this);
  loop_ = std::thread(&CViewEngine::Loop, this);
}

CViewEngine::~CViewEngine() { Shut(); }

void CViewEngine::Shut() {
  {
    // The lock covers only the flag. Holding it through the join would deadlock, since Loop needs
    // it to finish its line. Later calls, such as the destructor's after an explicit Shut, return
    // at once.
    std::lock_guard<std::mutex> guard(lock_);
    if (shut_) return;
    shut_ = true;
  }
  // Nothing more is read: a search still running is stopped, the lines queued run.
  commands_->Push("stop");
  commands_->CloseInput();
  if (loop_.joinable()) loop_.join();
  // Detached only after the join, so output of the last lines still finds this object alive.
  SetOutputSink(nullptr, nullptr);
}

void CViewEngine::Loop() {
  std::string line;
  while (commands_->NextLine(line)) {
    {
      std::lock_guard<std::mutex> guard(lock_);
      busy_ = true;
    }
    // Runs without the lock: output written meanwhile arrives in ReadEngineLine, which takes it.
    uci_->ProcessLine(line);
    {
      std::lock_guard<std::mutex> guard(lock_);
      busy_ = false;
      ++linesDone_;
    }
    lineDone_.notify_all();
    // A snapshot asked for while the line ran, and no search answered it.
    CEngine& engine = uci_->engine;
    engine.Snapshots().Answer([&](const SnapshotRequest& request, TreeSnapshot& snapshot) {
      const CTreeDriver& driver = engine.TreeGrownBy() == TreeDriverKind::kBound
                                      ? static_cast<const CTreeDriver&>(engine.BoundDriver())
                                      : static_cast<const CTreeDriver&>(engine.DefaultDriver());
      TakeEngineSnapshot(engine, driver, request, false, engine.Now(), snapshot);
    });
  }
}

void CViewEngine::ReadLine(void* context, const char* text, int length) {
  std::string line(text, static_cast<size_t>(length));
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  static_cast<CViewEngine*>(context)->ReadEngineLine(line);
}

void CViewEngine::ReadEngineLine(const std::string& line) {
  std::lock_guard<std::mutex> guard(lock_);
  // Tested before the general "info " case, whose prefix these lines share. The sizeof counts the
  // terminating NUL, hence the minus one.
  if (StartsWith(line, kInfoString)) {
    messages_.push_back(line.substr(sizeof kInfoString - 1));
    return;
  }
  if (StartsWith(line, kBestMove)) {
    std::istringstream words(line.substr(sizeof kBestMove - 1));
    // Extraction ends at whitespace, so "bestmove e2e4 ponder e7e5" keeps "e2e4".
    words >> bestMove_;
    return;
  }
  if (!options_.strong || !StartsWith(line, "info ")) return;
  // The strong search's lines: an iteration's (with its line) and the
  // figures while an iteration takes long.
  std::vector<std::string> words;
  std::istringstream stream(line);
  for (std::string word; stream >> word;) words.push_back(word);
  // A figure absent from the line becomes 0, not its previous value.
  strongNodes_ = NumberAfter(words, "nodes");
  strongNps_ = NumberAfter(words, "nps");
  strongTime_ = NumberAfter(words, "time");
  strongHashfull_ = static_cast<int32_t>(NumberAfter(words, "hashfull"));
  std::string pv;
  bool inPv = false;
  for (const std::string& word : words) {
    // Appending before testing keeps the word "pv" itself out: "info depth 12 score cp 35 pv e2e4
    // e7e5" gives "e2e4 e7e5".
    if (inPv) pv += (pv.empty() ? "" : " ") + word;
    if (word == "pv") inPv = true;
  }
  // A line without moves updates the figures only; the last iteration's line stays.
  if (!inPv) return;
  strongLine_.depth = static_cast<int32_t>(NumberAfter(words, "depth"));
  strongLine_.selDepth = static_cast<int32_t>(NumberAfter(words, "seldepth"));
  const std::string cp = WordAfter(words, "cp");
  const std::string mate = WordAfter(words, "mate");
  strongLine_.score = !mate.empty() ? "mate " + mate : "cp " + cp;
  strongLine_.line = pv;
}

// The caller holds the lock, which is released during the wait. busy_ alone is not enough: with 3
// lines queued and 2 done, the third may not have been picked up yet.
bool CViewEngine::WaitIdle(std::unique_lock<std::mutex>& held, int64_t waitMs) {
  return lineDone_.wait_for(held, std::chrono::milliseconds(waitMs),
                            [this] { return !busy_ && linesDone_ == linesQueued_; });
}

bool CViewEngine::Searching() {
  std::lock_guard<std::mutex> guard(lock_);
  return busy_ || linesDone_ != linesQueued_;
}

bool CViewEngine::Stop(int64_t waitMs) {
  commands_->Push("stop");
  std::unique_lock<std::mutex> guard(lock_);
  return WaitIdle(guard, waitMs);
}

// The wait applies twice, to stopping and then to running, so a call can take about twice waitMs.
// On a timeout, ran stays false and the messages so far are returned.
ViewCommandResult CViewEngine::Run(const std::string& line, int64_t waitMs) {
  std::lock_guard<std::mutex> turn(commandLock_);
  ViewCommandResult result;
  if (!Stop(waitMs)) return result;
  int64_t ticket = 0;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (shut_) return result;
    messages_.clear();
    // Counted before the push, so the line cannot finish uncounted. With 4 lines queued before,
    // the ticket is 5 and the wait ends once linesDone_ reaches 5.
    ticket = ++linesQueued_;
  }
  if (!commands_->Push(line)) return result;
  std::unique_lock<std::mutex> guard(lock_);
  result.ran = lineDone_.wait_for(guard, std::chrono::milliseconds(waitMs), [&] { return linesDone_ >= ticket; });
  result.messages = messages_;
  // Only an accepted position is remembered; a refused one leaves the previous line in place.
  if (StartsWith(line, "position ") && result.ran && !uci_->positionRefused) positionLine_ = line;
  return result;
}

// Returns without waiting for the search, whose results arrive through ReadEngineLine. The old
// results are cleared only after the previous search has ended, so its late output cannot mix with
// the new.
void CViewEngine::StartSearch(const std::string& goLine) {
  std::lock_guard<std::mutex> turn(commandLock_);
  constexpr int64_t kStopWaitMs = 10000;
  if (!Stop(kStopWaitMs)) return;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (shut_) return;
    messages_.clear();
    bestMove_.clear();
    strongLine_ = ViewStrongLine{};
    strongNodes_ = strongNps_ = strongTime_ = 0;
    strongHashfull_ = 0;
    // Copied, so the strong results keep naming the position they were searched from after
    // positionLine_ changes.
    strongPositionLine_ = positionLine_;
    ++linesQueued_;
  }
  commands_->Push(goLine);
}

std::string CViewEngine::LastBestMove() {
  std::lock_guard<std::mutex> guard(lock_);
  return bestMove_;
}

bool CViewEngine::TreeSnapshotJsonText(const SnapshotRequest& request, int64_t waitMs, std::string& json) {
  TreeSnapshot snapshot;
  {
    std::unique_lock<std::mutex> guard(lock_);
    if (!busy_) {
      // The engine's thread waits for a line: the tree stands still, and no
      // line starts while the lock is held.
      CEngine& engine = uci_->engine;
      const CTreeDriver& driver = engine.TreeGrownBy() == TreeDriverKind::kBound
                                      ? static_cast<const CTreeDriver&>(engine.BoundDriver())
                                      : static_cast<const CTreeDriver&>(engine.DefaultDriver());
      TakeEngineSnapshot(engine, driver, request, false, engine.Now(), snapshot);
      // The snapshot is a local copy, so the text is built without holding up the engine's thread.
      guard.unlock();
      json = TreeSnapshotJson(snapshot);
      return true;
    }
  }
  // While a line runs, the request is left for the engine's side to answer: during a search, or in
  // Loop once the line is done.
  if (!uci_->engine.Snapshots().Ask(request, snapshot, waitMs)) return false;
  json = TreeSnapshotJson(snapshot);
  return true;
}

std::string CViewEngine::StrongJsonText() {
  std::lock_guard<std::mutex> guard(lock_);
  std::string out = "{\"kind\":\"strong\",\"running\":";
  out += busy_ ? "true" : "false";
  out += ",\"position\":";
  AppendJsonString(out, strongPositionLine_);
  out += ",\"lines\":[";
  // Depth 0 is the cleared state from StartSearch, so "lines" stays empty until an iteration has
  // reported.
  if (strongLine_.depth > 0) {
    out += "{\"depth\":" + std::to_string(strongLine_.depth) + ",\"seldepth\":" + std::to_string(strongLine_.selDepth);
    const bool mate = StartsWith(strongLine_.score, "mate ");
    out += ",\"score\":{\"";
    out += mate ? "mate" : "cp";
    // Skips the prefix before parsing: 5 characters for "mate -4", 3 for "cp 35".
    out += "\":" + std::to_string(std::strtoll(strongLine_.score.c_str() + (mate ? 5 : 3), nullptr, 10)) + "}";
    out += ",\"line\":";
    AppendJsonString(out, strongLine_.line);
    out += '}';
  }
  out += "],\"figures\":{\"nodes\":" + std::to_string(strongNodes_) + ",\"nodesPerSecond\":" + std::to_string(strongNps_) +
         ",\"timeMs\":" + std::to_string(strongTime_) + ",\"depth\":" + std::to_string(strongLine_.depth) +
         ",\"hashPermille\":" + std::to_string(strongHashfull_) + "}}";
  return out;
}

ViewOptions CViewEngine::Options() {
  std::lock_guard<std::mutex> guard(lock_);
  return options_;
}

// Only stores the values; no engine setting changes here. The strong flag decides whether
// ReadEngineLine keeps progress lines.
void CViewEngine::SetOptions(const ViewOptions& options) {
  std::lock_guard<std::mutex> guard(lock_);
  options_ = options;
}

std::string CViewEngine::PositionLine() {
  std::lock_guard<std::mutex> guard(lock_);
  return positionLine_;
}
