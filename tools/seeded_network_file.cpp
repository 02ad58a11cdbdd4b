// Writes the seeded test network to a file: seeded_network_file <output>
// <hidden> <buckets> <activation> <seed>. The build embeds its output in the
// tests, which check the embedding against the same network made in memory.
#include <cstdio>
#include <cstdlib>

#include "nnue/network.h"
#include "nnue/seeded_network.h"

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: seeded_network_file <output> <hidden> <buckets> <activation> <seed>\n");
    return 2;
  }
  nnue::NetworkShape shape;
  shape.hidden = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
  shape.buckets = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10));
  shape.activation = static_cast<uint32_t>(std::strtoul(argv[4], nullptr, 10));
  nnue::CNetwork network;
  if (!nnue::MakeSeededNetwork(network, shape, std::strtoull(argv[5], nullptr, 10)) ||
      !nnue::WriteNetworkFile(argv[1], network)) {
    std::fprintf(stderr, "seeded_network_file: cannot make %s\n", argv[1]);
    return 1;
  }
  return 0;
}
