// The positions reached by the moves of the last `position` command, for the
// tree drivers' repetition tests: each position's full key and its FEN text as
// WriteFen writes it (no move counters). Only the positions since the last
// capture or pawn move are kept: no position before such a move can recur
// after it, so the answers are the same as with the whole game, and a game of
// any length costs one lookup by key.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class CGameHistory {
 public:
  // Forgets every position.
  void Clear() {
    entries_.clear();
    byKey_.clear();
    count_ = 0;
  }
  // Records the position after a move; `irreversible` (the move took a man or
  // moved a pawn) first forgets every position before it.
  void Add(uint64_t key, const char* text, bool irreversible) {
    if (irreversible) Clear();
    ++count_;
    if (const size_t at = IndexOf(key, text); at != kNone) {
      ++entries_[at].count;
      return;
    }
    byKey_.emplace(key, entries_.size());
    entries_.push_back(Entry{key, text, 1});
  }
  // True when a position with this key is recorded: the caller confirms it by text.
  bool HasKey(uint64_t key) const { return byKey_.find(key) != byKey_.end(); }
  // How often the position with this key and text was reached.
  int Count(uint64_t key, const char* text) const {
    const size_t at = IndexOf(key, text);
    return at != kNone ? entries_[at].count : 0;
  }
  // Positions recorded since the last capture or pawn move, repeats counted.
  int64_t Size() const { return count_; }
  bool Empty() const { return count_ == 0; }
  // The distinct positions recorded, in the order they were first reached.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    texts.reserve(entries_.size());
    for (const Entry& entry : entries_) texts.push_back(entry.text);
    return texts;
  }

 private:
  struct Entry {
    uint64_t key;
    std::string text;
    int count;
  };
  static constexpr size_t kNone = static_cast<size_t>(-1);
  // Where this position's entry stands, or kNone.
  size_t IndexOf(uint64_t key, const char* text) const {
    auto range = byKey_.equal_range(key);
    for (auto it = range.first; it != range.second; ++it) {
      if (entries_[it->second].text == text) return it->second;
    }
    return kNone;
  }

  std::vector<Entry> entries_;
  std::unordered_multimap<uint64_t, size_t> byKey_;
  int64_t count_ = 0;
};
