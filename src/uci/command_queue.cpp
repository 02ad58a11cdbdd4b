// The input reader and its queue of command lines.
#include "uci/command_queue.h"

#include <iostream>
#include <string_view>

#include "core/output.h"

namespace {

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The line without the separators around it.
std::string_view Trimmed(const std::string& line) {
  std::size_t begin = 0;
  std::size_t end = line.size();
  while (begin < end && IsSeparator(line[begin])) ++begin;
  while (end > begin && IsSeparator(line[end - 1])) --end;
  return std::string_view(line).substr(begin, end - begin);
}

// True for a line whose first token is `go`: it starts a search.
bool StartsSearch(const std::string& line) {
  const std::string_view text = Trimmed(line);
  return text.substr(0, 2) == "go" && (text.size() == 2 || IsSeparator(text[2]));
}

}  // namespace

void CCommandQueue::Start() { reader_ = std::thread(&CCommandQueue::ReadInput, this); }

void CCommandQueue::Join() {
  if (reader_.joinable()) reader_.join();
}

CCommandQueue::Urgent CCommandQueue::Classify(const std::string& line) {
  const std::string_view text = Trimmed(line);
  if (text == "stop") return Urgent::kStop;
  if (text == "ponderhit") return Urgent::kPonderHit;
  if (text == "isready") return Urgent::kIsReady;
  if (text == "quit") return Urgent::kQuit;
  return Urgent::kNone;
}

void CCommandQueue::ActOn(Urgent command) {
  switch (command) {
    case Urgent::kStop: control_.RequestStop(); break;
    case Urgent::kPonderHit: control_.PonderHit(NowMillis()); break;
    case Urgent::kIsReady: LogMessage("readyok\n"); break;
    case Urgent::kQuit: ExitAtOnce();
    case Urgent::kNone: break;
  }
}

void CCommandQueue::ReadInput() {
  std::string line;
  while (std::getline(std::cin, line)) {
    {
      std::lock_guard<std::mutex> guard(lock_);
      const Urgent command = Classify(line);
      if (searching_ && command != Urgent::kNone) {
        ActOn(command);
        continue;
      }
      lines_.push_back(std::move(line));
    }
    lineArrived_.notify_one();
    line.clear();
  }
  {
    std::lock_guard<std::mutex> guard(lock_);
    inputEnded_ = true;
    // Nobody can send `stop` any more: an analysis search must not wait for it.
    if (searching_) control_.InputEnded();
  }
  lineArrived_.notify_one();
}

bool CCommandQueue::NextLine(std::string& line) {
  std::unique_lock<std::mutex> guard(lock_);
  lineArrived_.wait(guard, [this] { return !lines_.empty() || inputEnded_; });
  if (lines_.empty()) return false;
  line = std::move(lines_.front());
  lines_.pop_front();
  return true;
}

void CCommandQueue::BeginSearch(SearchMode mode) {
  std::lock_guard<std::mutex> guard(lock_);
  searching_ = true;
  control_.Begin(mode, !inputEnded_);
  // Everything queued arrived after this search's `go`, as if during the
  // search: isready and quit act now wherever they are; stop and ponderhit
  // up to the next `go` are meant for this search.
  bool laterSearch = false;
  for (auto it = lines_.begin(); it != lines_.end();) {
    laterSearch = laterSearch || StartsSearch(*it);
    const Urgent command = Classify(*it);
    const bool now = command == Urgent::kIsReady || command == Urgent::kQuit ||
                     (!laterSearch && command != Urgent::kNone);
    if (!now) {
      ++it;
      continue;
    }
    it = lines_.erase(it);
    ActOn(command);
  }
}

void CCommandQueue::EndSearch() {
  std::lock_guard<std::mutex> guard(lock_);
  searching_ = false;
  control_.End();
}
