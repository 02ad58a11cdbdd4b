// The strong search scoring with a network: the same search to the node with
// the AVX2 and the portable kernels (its accumulators followed through every
// make, unmake and pass), the network's score where the search asks for one,
// and the endgame knowledge kept on top of it.
#include <gtest/gtest.h>

#include <memory>

#include "nnue/accumulator.h"
#include "nnue/kernels.h"
#include "nnue/nnue_test_support.h"
#include "strong/strong_search.h"

namespace {

const nnue::CNetwork& TestNetwork() {
  static const nnue::CNetwork network =
      nnue_test::SeededNetwork(nnue::NetworkShape{128, 4, nnue::kActivationSCReLU}, 31);
  return network;
}

// Castlings both ways, en passant, promotions, an open middle game.
constexpr const char* kFens[] = {
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
};

struct Outcome {
  StrongIteration result;
  int64_t nodes;
};

Outcome Search(const char* fen, const nnue::CNetwork* network, int depth) {
  CStrongTable table;
  table.Resize(16);
  auto search = std::make_unique<CStrongSearch>(table);
  search->UseNetwork(network);
  CPosition root;
  root.SetupFromFen(fen);
  StrongLimits limits;
  limits.depth = depth;
  const StrongIteration result = search->Run(root, limits, nullptr, nullptr);
  return {result, search->Nodes()};
}

TEST(StrongSearchNetwork, SearchesAlikeWithBothKernelsAndOtherwiseThanByHand) {
  if (!nnue::Avx2Available()) GTEST_SKIP() << "this processor has no AVX2";
  const nnue::KernelChoice before = nnue::ActiveKernelChoice();
  for (const char* fen : kFens) {
    SCOPED_TRACE(fen);
    nnue::UseKernels(nnue::KernelChoice::kAvx2);
    const Outcome vector = Search(fen, &TestNetwork(), 8);
    nnue::UseKernels(nnue::KernelChoice::kPortable);
    const Outcome portable = Search(fen, &TestNetwork(), 8);
    EXPECT_EQ(vector.nodes, portable.nodes);
    EXPECT_EQ(vector.result.score, portable.result.score);
    ASSERT_EQ(vector.result.pvLength, portable.result.pvLength);
    for (int i = 0; i < vector.result.pvLength; ++i) EXPECT_EQ(vector.result.pv[i], portable.result.pv[i]);
    EXPECT_NE(vector.nodes, Search(fen, nullptr, 8).nodes);
  }
  nnue::UseKernels(before);
}

TEST(StrongSearchNetwork, StaticEvalIsTheNetworksScoreWithTheEndgameKnowledgeOnTop) {
  CStrongTable table;
  CStrongSearch search(table);
  search.UseNetwork(&TestNetwork());
  for (const char* fen : kFens) {
    CPosition position;
    position.SetupFromFen(fen);
    EXPECT_EQ(search.StaticEval(position, 0), nnue::EvaluatePosition(TestNetwork(), position)) << fen;
  }
  // Against a bare king the drive to the edge decides, whatever the network says.
  CPosition centre, edge;
  centre.SetupFromFen("8/8/8/3k4/8/8/8/KR6 w - - 0 1");
  edge.SetupFromFen("3k4/8/8/8/8/8/8/KR6 w - - 0 1");
  EXPECT_LT(search.StaticEval(centre, 0), search.StaticEval(edge, 0));
  EXPECT_GT(search.StaticEval(centre, 0), 1000);
  // A lone knight wins nothing.
  CPosition knight;
  knight.SetupFromFen("4k3/8/8/8/8/8/3N4/4K3 w - - 0 1");
  EXPECT_LE(std::abs(search.StaticEval(knight, 0)), std::abs(nnue::EvaluatePosition(TestNetwork(), knight)) / 32 + 1);
}

}  // namespace
