// The input reader and its queue of command lines.
#include "uci/command_queue.h"

#include <cctype>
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

// The line's first token and the rest after the one separator that ends it,
// read as the command loop reads them.
struct FirstWord {
  std::string_view word;
  std::string_view rest;
};

FirstWord SplitFirstWord(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size() && IsSeparator(text[begin])) ++begin;
  std::size_t end = begin;
  while (end < text.size() && !IsSeparator(text[end]) && text[end] != '\0') ++end;
  const std::string_view rest = end < text.size() && IsSeparator(text[end]) ? text.substr(end + 1) : std::string_view();
  return {text.substr(begin, end - begin), rest};
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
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

bool CCommandQueue::StartsJob(const std::string& line) {
  const FirstWord command = SplitFirstWord(line);
  if (command.word == "go") return true;
  if (command.word != "debug") return false;
  // The subcommand follows one separator; the first two compare exactly, the
  // EPD runs ignore case, as the debug command itself reads them.
  std::string_view subcommand = command.rest;
  std::size_t end = 0;
  while (end < subcommand.size() && !IsSeparator(subcommand[end]) && subcommand[end] != '\0') ++end;
  subcommand = subcommand.substr(0, end);
  return subcommand == "perft" || subcommand == "testperft" || EqualsIgnoringCase(subcommand, "testepd") ||
         EqualsIgnoringCase(subcommand, "t") || EqualsIgnoringCase(subcommand, "sts");
}

CCommandQueue::Entry* CCommandQueue::WaitingJob() {
  if (current_.job) return &current_;
  for (Entry& entry : lines_) {
    if (entry.job) return &entry;
  }
  return nullptr;
}

bool CCommandQueue::ActOn(Urgent command) {
  const bool searching = running_ && runningKind_ == JobKind::kSearch;
  switch (command) {
    case Urgent::kNone:
    case Urgent::kQuit:
      return false;
    case Urgent::kIsReady:
      // Between commands, during a debug command and once the search has
      // chosen its move it waits its turn, after the lines before it.
      if (!searching || control_.Answered()) return false;
      LogMessage("readyok\n");
      return true;
    case Urgent::kStop:
      if (running_ && !searching) {
        control_.RequestStop();
        return true;
      }
      // A search that has already chosen its move leaves the stop to the next.
      if (searching && control_.StopUnlessAnswered()) return true;
      break;
    case Urgent::kPonderHit:
      if (searching) {
        control_.PonderHit(NowMillis());
        return true;
      }
      break;
  }
  // Nothing runs that it could be meant for: it goes to the job that runs
  // next, and with none waiting there is nothing to do.
  if (Entry* job = WaitingJob()) {
    if (command == Urgent::kStop) job->stop = true;
    if (command == Urgent::kPonderHit) job->ponderHit = true;
  }
  return true;
}

void CCommandQueue::ReadInput() {
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!Push(std::move(line))) break;
    line.clear();
  }
  CloseInput();
}

bool CCommandQueue::Push(std::string line) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (inputEnded_) return false;
    const Urgent command = Classify(line);
    if (command == Urgent::kQuit) {
      // Whatever runs or waits ends as a stop would end it; the lines read
      // so far still run, then the quit ends the process. Nothing after it
      // is read.
      quitting_ = true;
      if (running_) control_.RequestStop();
      lines_.push_back(Entry{std::move(line)});
      inputEnded_ = true;
      lineArrived_.notify_one();
      return false;
    }
    if (ActOn(command)) return true;
    const bool job = StartsJob(line);
    lines_.push_back(Entry{std::move(line), job});
  }
  lineArrived_.notify_one();
  return true;
}

void CCommandQueue::CloseInput() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    inputEnded_ = true;
    // Nobody can send `stop` any more: an analysis search must not wait for it.
    if (running_) control_.InputEnded();
  }
  lineArrived_.notify_one();
}

bool CCommandQueue::NextLine(std::string& line) {
  std::unique_lock<std::mutex> guard(lock_);
  lineArrived_.wait(guard, [this] { return !lines_.empty() || inputEnded_; });
  if (lines_.empty()) {
    current_ = Entry{};
    return false;
  }
  current_ = std::move(lines_.front());
  lines_.pop_front();
  line = current_.text;
  return true;
}

void CCommandQueue::BeginJob(JobKind kind, SearchMode mode) {
  std::lock_guard<std::mutex> guard(lock_);
  running_ = true;
  runningKind_ = kind;
  control_.Begin(mode, !inputEnded_);
  if (current_.ponderHit) control_.PonderHit(NowMillis());
  if (current_.stop || quitting_) control_.RequestStop();
  // The line's job has begun: what comes now is for the running one.
  current_.job = false;
  current_.stop = false;
  current_.ponderHit = false;
  if (kind != JobKind::kSearch) return;
  // Every isready queued arrived after this search's `go`, as if during the
  // search: it is answered now, wherever it stands.
  for (auto it = lines_.begin(); it != lines_.end();) {
    if (Classify(it->text) != Urgent::kIsReady) {
      ++it;
      continue;
    }
    it = lines_.erase(it);
    LogMessage("readyok\n");
  }
}

void CCommandQueue::EndJob() {
  std::lock_guard<std::mutex> guard(lock_);
  running_ = false;
  control_.End();
}
