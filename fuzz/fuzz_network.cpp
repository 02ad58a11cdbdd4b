// Fuzz target: the network file reader. The input's last eight bytes are
// made its checksum first, so that the header and length checks behind the
// checksum are reached; a network that loads scores the starting position.
#include <cstdint>
#include <string>
#include <vector>

#include "board/position.h"
#include "nnue/accumulator.h"
#include "nnue/network.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  if (bytes.size() >= nnue::kHeaderBytes + nnue::kChecksumBytes) {
    const size_t body = bytes.size() - nnue::kChecksumBytes;
    const uint64_t sum = nnue::Fnv1a64(bytes.data(), body);
    for (size_t i = 0; i < nnue::kChecksumBytes; ++i) bytes[body + i] = static_cast<uint8_t>(sum >> (8 * i));
  }
  nnue::CNetwork network;
  std::string reason;
  if (network.Load(bytes.data(), bytes.size(), reason)) {
    CPosition position;
    position.SetupFromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    (void)nnue::EvaluatePosition(network, position);
  }
  return 0;
}
