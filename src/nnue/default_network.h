// The network built into the engine: the file under nets/ that the build
// embeds as bytes. Empty when the build embedded none.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nnue {

struct EmbeddedFile {
  const uint8_t* bytes;
  size_t size;
};

EmbeddedFile DefaultNetworkFile();

}  // namespace nnue

namespace nnue {

// Mode strong plays with the network by default (option "Use NNUE").
constexpr bool kPlaysWithNetworkByDefault = true;

}  // namespace nnue
