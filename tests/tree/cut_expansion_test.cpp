// Expansions cut by the probes' deadline, with both drivers: a cut expansion
// below the root is taken back, a cut root expansion values its moves by
// quiescence so that the move can still be chosen among all of them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "search/quick_choice.h"
#include "search/search_stop.h"
#include "tree/bound_driver.h"
#include "tree/default_driver.h"
#include "tree/engine.h"
#include "tree/game_history.h"
#include "tree/worker.h"
#include "tree_builder.h"

namespace {

// White mates with Qf8 and stalemates with Qf7 or Qc4.
constexpr char kMateOrStalemateFen[] = "7k/8/6K1/8/8/8/8/5Q2 w - - ";
constexpr char kMiddlegameFen[] = "r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQ1RK1 w - - ";
// Long past: the first look at the clock raises the stop.
constexpr int64_t kPastDeadline = 0;

// Pairs a driver's expansion call with a label for the failure trace, so both drivers go through
// the same checks.
struct Driver {
  const char* name;
  std::function<void(CNode*)> expand;
};

class CutExpansionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_->Workers().Start(1);
    engine_->NodePool().ForgetTree();
    engine_->History().Clear();
    boundSearcher_->rootSide = kWhite;
  }
  void TearDown() override {
    engine_->Control().DisarmDeadline();
    engine_->NodePool().ForgetTree();
  }

  // A quiescence probe of the position, never cut.
  int QuiescenceValue(const CNode* node) const {
    auto context = std::make_unique<CSearchContext>();
    RebuildNodePosition(engine_->NodePool(), node, context->position);
    return context->ProbeSearch(CProbeSetting::Quiescence());
  }

  std::unique_ptr<CEngine> engine_ = std::make_unique<CEngine>();
  std::unique_ptr<CDefaultDriver> defaultSearcher_ = std::make_unique<CDefaultDriver>();
  std::unique_ptr<CBoundDriver> boundSearcher_ = std::make_unique<CBoundDriver>();
  const Driver drivers_[2] = {
      {"default driver", [this](CNode* node) { ExpandNode(*engine_, *defaultSearcher_, node); }},
      {"bound-based driver", [this](CNode* node) { BoundExpand(*engine_, *boundSearcher_, node); }},
  };
};

TEST_F(CutExpansionTest, ExpansionBelowTheRootIsTakenBack) {
  for (const Driver& driver : drivers_) {
    SCOPED_TRACE(driver.name);
    engine_->NodePool().ForgetTree();
    CNode* root = AddRootAt(engine_->NodePool(), kMiddlegameFen);
    driver.expand(root);
    CNode* leaf = root->firstChild;
    ASSERT_NE(leaf, nullptr);
    const int value = leaf->value;
    const int visits = leaf->visits;
    const int64_t freeNodes = engine_->NodePool().FreeCount();

    engine_->Control().Stop().Arm(kPastDeadline);
    driver.expand(leaf);
    engine_->Control().DisarmDeadline();

    EXPECT_EQ(leaf->firstChild, nullptr);
    EXPECT_EQ(leaf->status, 0);
    EXPECT_EQ(leaf->visits, visits);
    EXPECT_EQ(leaf->value, value);
    EXPECT_EQ(engine_->NodePool().FreeCount(), freeNodes) << "the cut children went back to the pool";
  }
}

TEST_F(CutExpansionTest, RootExpansionValuesItsMovesByQuiescence) {
  for (const char* fen : {kMateOrStalemateFen, kMiddlegameFen}) {
    for (const Driver& driver : drivers_) {
      SCOPED_TRACE(std::string(driver.name) + " " + fen);
      engine_->NodePool().ForgetTree();
      CNode* root = AddRootAt(engine_->NodePool(), fen);
      engine_->Control().Stop().Arm(kPastDeadline);
      driver.expand(root);
      engine_->Control().DisarmDeadline();

      ASSERT_NE(root->firstChild, nullptr);
      for (const CNode* child = root->firstChild; child != nullptr; child = child->nextSibling) {
        SCOPED_TRACE(child->moveText);
        EXPECT_EQ(child->probedValue, child->value);
        const std::string move = child->moveText;
        if (move == "f1f8") {
          EXPECT_EQ(child->value, kMateScore);
        } else if (move == "f1f7" || move == "f1c4") {
          EXPECT_EQ(child->value, 0) << "stalemate, which quiescence alone does not see";
        } else {
          EXPECT_EQ(child->value, QuiescenceValue(child));
        }
      }
      EXPECT_EQ(root->value, ParentValue(BestChild(root)->value));
    }
  }
}

// On a short clock the root's cut moves are valued by quiescence only until
// the answer's deadline (CTreeDriver::answerBy); past it each gets its quick
// value, in a position where the quiescence searches alone would take longer
// than a 5 ms clock.
TEST_F(CutExpansionTest, PastTheAnswersDeadlineTheRootsMovesGetQuickValues) {
  constexpr char kCaptures[] = "1nbq1b1r/1B1rp2p/1p1p2k1/1P2Ppp1/ppP2PPP/P5RN/4P3/R1B2K2 w - - ";
  defaultSearcher_->answerBy = kPastDeadline;
  boundSearcher_->answerBy = kPastDeadline;
  for (const char* fen : {kMateOrStalemateFen, kCaptures}) {
    for (const Driver& driver : drivers_) {
      SCOPED_TRACE(std::string(driver.name) + " " + fen);
      engine_->NodePool().ForgetTree();
      CNode* root = AddRootAt(engine_->NodePool(), fen);
      engine_->Control().Stop().Arm(kPastDeadline);
      driver.expand(root);
      engine_->Control().DisarmDeadline();

      ASSERT_NE(root->firstChild, nullptr);
      int unlikeQuiescence = 0;
      CSearchContext context(engine_->Weights());
      for (const CNode* child = root->firstChild; child != nullptr; child = child->nextSibling) {
        SCOPED_TRACE(child->moveText);
        EXPECT_EQ(child->probedValue, child->value);
        RebuildNodePosition(engine_->NodePool(), child, context.position);
        EXPECT_EQ(child->value, QuickValue(context));
        const std::string move = child->moveText;
        if (move == "f1f8") {
          EXPECT_EQ(child->value, kMateScore);
        } else if (move == "f1f7" || move == "f1c4") {
          EXPECT_EQ(child->value, 0);
        }
        if (child->value != QuiescenceValue(child)) ++unlikeQuiescence;
      }
      if (fen == kCaptures) {
        EXPECT_GT(unlikeQuiescence, 0) << "the quick values are not the quiescence searches";
      }
      EXPECT_EQ(root->value, ParentValue(BestChild(root)->value));
    }
  }
  defaultSearcher_->answerBy = search::kNoDeadline;
  boundSearcher_->answerBy = search::kNoDeadline;
}

// A stop asked for wants the answer at once, whatever the clock: the root's
// cut moves get their quick values even in a search without a deadline.
TEST_F(CutExpansionTest, AStopAskedForGivesTheRootsMovesQuickValues) {
  constexpr char kCaptures[] = "1nbq1b1r/1B1rp2p/1p1p2k1/1P2Ppp1/ppP2PPP/P5RN/4P3/R1B2K2 w - - ";
  for (const Driver& driver : drivers_) {
    SCOPED_TRACE(driver.name);
    engine_->NodePool().ForgetTree();
    CNode* root = AddRootAt(engine_->NodePool(), kCaptures);
    engine_->Control().Begin(SearchMode::kNormal, true);
    engine_->Control().RequestStop();
    driver.expand(root);
    engine_->Control().End();
    ASSERT_NE(root->firstChild, nullptr);
    CSearchContext context(engine_->Weights());
    for (const CNode* child = root->firstChild; child != nullptr; child = child->nextSibling) {
      SCOPED_TRACE(child->moveText);
      RebuildNodePosition(engine_->NodePool(), child, context.position);
      EXPECT_EQ(child->value, QuickValue(context));
    }
  }
}

}  // namespace
