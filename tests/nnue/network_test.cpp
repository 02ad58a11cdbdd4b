// The network file: what is written reads back the same, every way a file
// can be wrong is refused with its reason and leaves the loaded network, and
// the embedded test network is the seeded one.
#include "nnue/network.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "nnue/nnue_test_support.h"

namespace {

using nnue::CNetwork;
using nnue::NetworkShape;

// The tests below index by this shape: 128 weights in a feature row, 2 * 128 = 256 output weights
// in a bucket, and buckets 0 to 3.
constexpr NetworkShape kShape{128, 4, nnue::kActivationSCReLU};

// Overwrites four bytes in place, lowest first: 258 becomes 2, 1, 0, 0. The vector must already
// reach at + 3.
void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
// Writes the checksum again over what is above it, so that only the named fault remains.
void Reseal(std::vector<uint8_t>& bytes) {
  // The sum covers all bytes but the checksum itself. A vector shorter than the checksum would
  // make this subtraction wrap, so the cases that shorten the file do not reseal.
  const size_t body = bytes.size() - nnue::kChecksumBytes;
  const uint64_t sum = nnue::Fnv1a64(bytes.data(), body);
  for (int i = 0; i < 8; ++i) bytes[body + i] = static_cast<uint8_t>(sum >> (8 * i));
}

// Comparing serialized bytes covers the shape as well as the weights.
bool SameNetwork(const CNetwork& a, const CNetwork& b) { return a.Serialize() == b.Serialize(); }

TEST(NetworkFile, WritesTheLayoutOfItsHeaderAndReadsBackTheSameNetwork) {
  const CNetwork network = nnue_test::SeededNetwork(kShape, 5);
  const std::vector<uint8_t> bytes = network.Serialize();
  ASSERT_EQ(bytes.size(), nnue::FileBytes(kShape));
  // Header fields at their offsets, little-endian; then row 0 of the features.
  EXPECT_EQ(std::memcmp(bytes.data(), "QMNN", 4), 0);
  // Version, then hidden size, buckets and activation from kShape; the last three are values
  // kShape leaves at their defaults.
  const uint32_t expected[] = {1, 128, 4, 1, 255, 64, 400};
  for (int i = 0; i < 7; ++i) {
    uint32_t v = 0;
    // Field i starts at byte 4 + 4 * i, after the magic, so field 6 ends at byte 31 and the
    // feature weights start at 32.
    for (int k = 0; k < 4; ++k) v |= static_cast<uint32_t>(bytes[4 + 4 * i + k]) << (8 * k);
    EXPECT_EQ(v, expected[i]) << "header field " << i;
  }
  // The bytes are joined as int, and the cast restores the sign: 0xFF and 0xFF give 65535, which
  // becomes -1.
  const int16_t first = static_cast<int16_t>(bytes[32] | bytes[33] << 8);
  EXPECT_EQ(first, network.FeatureRow(0)[0]);
  // The output bias of the last bucket sits just before the checksum.
  const size_t lastBias = bytes.size() - 8 - 4;
  int32_t bias = 0;
  std::memcpy(&bias, &bytes[lastBias], 4);
  EXPECT_EQ(bias, network.OutputBias(3));

  CNetwork read;
  std::string reason;
  ASSERT_TRUE(read.Load(bytes.data(), bytes.size(), reason)) << reason;
  EXPECT_TRUE(SameNetwork(read, network));
  // The last weight of the last feature row, then the last output weight of bucket 2: a load that
  // shifts or cuts a block would show here.
  EXPECT_EQ(read.FeatureRow(767)[127], network.FeatureRow(767)[127]);
  EXPECT_EQ(read.OutputWeights(2)[255], network.OutputWeights(2)[255]);
}

TEST(NetworkFile, RefusesEveryKindOfBadFileWithItsReasonAndKeepsTheNetwork) {
  const std::vector<uint8_t> good = nnue_test::SeededNetwork(kShape, 6).Serialize();
  struct Case {
    const char* name;
    // Edits a copy of the good file in place and may change its length.
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* reasonPart;
  };
  // Header edits are resealed so that the checksum cannot be the reason for refusal. Hidden size
  // 96 is refused as a value, while 256 is accepted as one and fails only because the file's
  // length no longer fits. The last two cases leave the checksum stale on purpose.
  const Case cases[] = {
      {"magic", [](auto& b) { b[0] = 'X'; Reseal(b); }, "magic"},
      {"version", [](auto& b) { PutU32(b, 4, 2); Reseal(b); }, "version 2"},
      {"hidden size", [](auto& b) { PutU32(b, 8, 96); Reseal(b); }, "hidden size"},
      {"no buckets", [](auto& b) { PutU32(b, 12, 0); Reseal(b); }, "buckets"},
      {"too many buckets", [](auto& b) { PutU32(b, 12, 17); Reseal(b); }, "buckets"},
      {"activation", [](auto& b) { PutU32(b, 16, 2); Reseal(b); }, "activation"},
      {"header implies another length", [](auto& b) { PutU32(b, 8, 256); Reseal(b); }, "header implies"},
      {"truncated", [](auto& b) { b.resize(b.size() - 100); }, "header implies"},
      {"one byte too many", [](auto& b) { b.push_back(0); }, "header implies"},
      {"shorter than a header", [](auto& b) { b.resize(20); }, "too short"},
      {"empty", [](auto& b) { b.clear(); }, "too short"},
      {"a weight changed", [](auto& b) { b[1000] ^= 0x10; }, "checksum"},
      {"the checksum changed", [](auto& b) { b.back() ^= 1; }, "checksum"},
  };
  for (const Case& c : cases) {
    // Seed 7 differs from the file's seed 6, so even a partly applied load would change the bytes
    // compared below. A new network for each case keeps one failure from spoiling the next.
    CNetwork network = nnue_test::SeededNetwork(kShape, 7);
    const std::vector<uint8_t> before = network.Serialize();
    std::vector<uint8_t> bad = good;
    c.damage(bad);
    std::string reason;
    EXPECT_FALSE(network.Load(bad.data(), bad.size(), reason)) << c.name;
    EXPECT_NE(reason.find(c.reasonPart), std::string::npos) << c.name << ": " << reason;
    EXPECT_EQ(network.Serialize(), before) << c.name;
  }
}

TEST(NetworkFile, ReadsFromAFileAndRefusesWhatIsNoFile) {
  const CNetwork network = nnue_test::SeededNetwork(NetworkShape{64, 1, nnue::kActivationCReLU}, 8);
  const std::string path = testing::TempDir() + "network_file_test.nnue";
  ASSERT_TRUE(nnue::WriteNetworkFile(path.c_str(), network));
  CNetwork read;
  std::string reason;
  ASSERT_TRUE(nnue::LoadNetworkFile(path.c_str(), read, reason)) << reason;
  EXPECT_TRUE(SameNetwork(read, network));
  // With the file gone, the same path now tests the failure to open.
  std::remove(path.c_str());
  EXPECT_FALSE(nnue::LoadNetworkFile(path.c_str(), read, reason));
  EXPECT_NE(reason.find("cannot open"), std::string::npos) << reason;
  EXPECT_FALSE(nnue::LoadNetworkFile(testing::TempDir().c_str(), read, reason));  // a directory
  // Still the network from the one successful load, after two refused ones.
  EXPECT_TRUE(SameNetwork(read, network));
}

TEST(NetworkFile, TheEmbeddedTestNetworkIsTheSeededOne) {
  const nnue::EmbeddedFile file = nnue_test::EmbeddedTestNetwork();
  ASSERT_NE(file.bytes, nullptr);
  CNetwork embedded;
  std::string reason;
  ASSERT_TRUE(embedded.Load(file.bytes, file.size, reason)) << reason;
  // Ties the embedded bytes to the shape and seed constants: changing either, or the generator,
  // without embedding the file again fails here.
  EXPECT_TRUE(SameNetwork(embedded, nnue_test::SeededNetwork(nnue_test::kEmbeddedTestShape, nnue_test::kEmbeddedTestSeed)));
}

TEST(NetworkFile, TheDefaultNetworkLoadsWhenTheBuildEmbedsOne) {
  const nnue::EmbeddedFile file = nnue::DefaultNetworkFile();
  // Size 0 marks a build without a default network, which is skipped and not counted as a failure.
  if (file.size == 0) GTEST_SKIP() << "this build embeds no default network";
  CNetwork network;
  std::string reason;
  EXPECT_TRUE(network.Load(file.bytes, file.size, reason)) << reason;
}

}  // namespace
