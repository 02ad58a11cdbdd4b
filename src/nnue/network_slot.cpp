/*
 * Loads a chosen network into a local object and moves it into the slot, with its name, only once
 * loading has succeeded. A failed choice therefore leaves both as they were. The constructor takes
 * the same path for the built-in network and drops the message, so without one the slot stays
 * empty under the name "none".
 */
#include "nnue/network_slot.h"

#include <cstring>

#include "nnue/default_network.h"

namespace nnue {

namespace {

bool NamesBuiltIn(const char* value) {
  return value[0] == '\0' || std::strcmp(value, kBuiltInNetworkName) == 0 || std::strcmp(value, kEmptyOptionValue) == 0;
}

}  // namespace

CNetworkSlot::CNetworkSlot() {
  std::string message;
  Select(kBuiltInNetworkName, message);
}

bool CNetworkSlot::AlreadyHolds(const char* value) const {
  if (!NamesBuiltIn(value)) return false;
  // name_ equals "<default>" only after a built-in load, since Select never treats that value as a
  // path.
  return name_ == kBuiltInNetworkName || (DefaultNetworkFile().size == 0 && network_.Empty());
}

bool CNetworkSlot::Select(const char* value, std::string& message) {
  CNetwork loaded;
  std::string reason;
  if (NamesBuiltIn(value)) {
    const EmbeddedFile file = DefaultNetworkFile();
    if (file.size == 0) {
      message = "this build has no built-in network; keeping " + name_;
      return false;
    }
    if (!loaded.Load(file.bytes, file.size, reason)) {
      message = "the built-in network is refused (" + reason + "); keeping " + name_;
      return false;
    }
    network_ = std::move(loaded);
    name_ = kBuiltInNetworkName;
  } else {
    if (!LoadNetworkFile(value, loaded, reason)) {
      message = std::string(value) + " refused: " + reason + "; keeping " + name_;
      return false;
    }
    network_ = std::move(loaded);
    name_ = value;
  }
  message = "network " + name_ + " (" + DescribeNetwork(network_) + ")";
  return true;
}

std::string DescribeNetwork(const CNetwork& network) {
  // An empty network would show its stored shape all the same, so Select calls this only after a
  // load.
  const NetworkShape& shape = network.Shape();
  return "768 -> " + std::to_string(shape.hidden) + " x 2 -> " + std::to_string(shape.buckets) + ", " +
         (shape.activation == kActivationSCReLU ? "SCReLU" : "CReLU");
}

}  // namespace nnue
