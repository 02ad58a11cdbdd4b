// CNetworkSlot: the network the engine plays Mode strong with, the built-in
// one or one read from a file (option EvalFile), and what to call it.
#pragma once

#include <string>

#include "nnue/network.h"

namespace nnue {

// The EvalFile values that name the built-in network. A GUI sends "<empty>"
// for a string option left empty; that, an empty value and "<default>" all
// mean the network the build embedded.
constexpr char kBuiltInNetworkName[] = "<default>";
constexpr char kEmptyOptionValue[] = "<empty>";

class CNetworkSlot {
 public:
  // Holds the built-in network, when the build embedded one.
  CNetworkSlot();

  // Option EvalFile: the built-in network for the names above, otherwise the
  // file at `value`. True with what was loaded in `message`; false with why
  // not, the network in use staying as it was.
  bool Select(const char* value, std::string& message);
  // True when `value` names the built-in network and that changes nothing:
  // it is in use already, or there is none and no file was loaded. (A file
  // is read again whenever it is named: a trainer may have rewritten it.)
  bool AlreadyHolds(const char* value) const;
  // The network in use; null when there is none (no built-in network and no
  // file loaded).
  const CNetwork* Network() const { return network_.Empty() ? nullptr : &network_; }
  const std::string& Name() const { return name_; }

 private:
  CNetwork network_;
  std::string name_ = "none";
};

// "768 -> H x 2 -> B, SCReLU": the shape of `network` in words.
std::string DescribeNetwork(const CNetwork& network);

}  // namespace nnue
