// Readers of the test suites kept in tests/data/suites.
#pragma once

#include <fstream>
#include <string>
#include <vector>

namespace suite_files {

// The FEN part (before the first ";") of every line of the perft suite.
inline std::vector<std::string> PerftSuiteFens() {
  std::vector<std::string> fens;
  std::ifstream in(std::string(QUILLMARE_SUITE_DIR) + "/perftsuite.epd");
  std::string line;
  while (std::getline(in, line)) {
    const size_t semi = line.find(';');
    if (semi != std::string::npos) fens.push_back(line.substr(0, semi));
  }
  return fens;
}

}  // namespace suite_files
