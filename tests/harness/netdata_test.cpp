// The network's data generator as a user runs it: the same seed gives the
// same bytes whatever the threads, and what it keeps is what trains well.
#include "harness/netdata.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/position.h"
#include "harness_support.h"

namespace {

// Runs the generator with very small limits and checks the bytes it leaves. TinyRun gives the
// options, RunNetdata writes records to outPath, and Records decodes them for comparison with a
// book line or the text export. One test calls CNetGamePlayer directly, because a NetGame also
// tells how the game ended and its result from White's side. The argument test hands parsed
// options to a player to see an unusable network refused.
class Netdata : public InTempDirectory {};

// Small node counts and an early win rule, a score of 400 with winPlies at 4, keep four games
// quick. Tests change single fields of the returned copy.
NetdataOptions TinyRun(const std::string& out, int threads) {
  NetdataOptions options;
  options.outPath = out;
  options.games = 4;
  options.threads = threads;
  options.nodes = 300;
  options.openingNodes = 200;
  options.maxPlies = 120;
  options.winScore = 400;
  options.winPlies = 4;
  options.seed = 11;
  return options;
}

std::vector<NetRecord> Records(const std::string& bytes) {
  std::vector<NetRecord> records;
  // Stops at the last whole record, so spare bytes at the end are passed over here; callers that
  // care check the size themselves.
  for (size_t at = 0; at + kNetRecordSize <= bytes.size(); at += kNetRecordSize) {
    NetRecord record;
    // EXPECT rather than ASSERT, since a failing ASSERT returns without a value and so needs a
    // void function.
    EXPECT_TRUE(DecodeNetRecord(reinterpret_cast<const uint8_t*>(bytes.data()) + at, record));
    records.push_back(record);
  }
  return records;
}

TEST_F(Netdata, TheSameSeedGivesTheSameBytesOnAnyNumberOfThreads) {
  ASSERT_EQ(RunNetdata(TinyRun("a.bin", 1)), 0);
  ASSERT_EQ(RunNetdata(TinyRun("b.bin", 3)), 0);
  const std::string a = ReadTextFile("a.bin");
  // Without this, two runs that wrote nothing would pass as equal.
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a.size() % kNetRecordSize, 0u);
  EXPECT_EQ(a, ReadTextFile("b.bin"));

  NetdataOptions other = TinyRun("c.bin", 1);
  other.seed = 12;
  ASSERT_EQ(RunNetdata(other), 0);
  EXPECT_NE(a, ReadTextFile("c.bin"));
}

TEST(NetdataGame, KeptPositionsAreQuietAndCarryTheirGamesResult) {
  const NetdataOptions options = TinyRun("unused.bin", 1);
  CNetGamePlayer player(options);
  // The stop flag stays false throughout, so no game may end as abandoned.
  const std::atomic<bool> never{false};
  size_t kept = 0;
  for (int64_t index = 0; index < 3; ++index) {
    const NetGame game = player.Play(index, {}, never);
    EXPECT_NE(game.end, NetGameEnd::kAbandoned);
    kept += game.records.size();
    for (const NetRecord& record : game.records) {
      CPosition position;
      ASSERT_TRUE(position.SetupFromFen(NetRecordFen(record).c_str()));
      EXPECT_FALSE(position.InCheck()) << NetRecordFen(record);
      EXPECT_LT(std::abs(record.score), kMateScore - 1000);
      // The game's result is -1, 0 or 1 for White, the record's 0, 1 or 2 for the mover. After a
      // White win with Black to move, -1 + 1 gives 0, a loss.
      const int forMover = record.BlackToMove() ? -game.whiteResult : game.whiteResult;
      EXPECT_EQ(record.result, forMover + 1) << NetRecordFen(record);
    }
    // A game depends on its index alone, not on the games the player played before.
    CNetGamePlayer fresh(options);
    // By index 1 the first player has a game behind it and the fresh one has none, so anything
    // carried over between games could make the records differ.
    const NetGame again = fresh.Play(index, {}, never);
    ASSERT_EQ(again.records.size(), game.records.size());
    for (size_t i = 0; i < game.records.size(); ++i)
      EXPECT_EQ(NetRecordText(again.records[i]), NetRecordText(game.records[i]));
  }
  // The checks above sit inside loops over the records and would pass on empty games.
  EXPECT_GT(kept, 20u);
}

TEST_F(Netdata, GamesOpenFromTheBooksLines) {
  // A book of one quiet line: with no random moves, every game's first
  // record is that position, its counters as the book gives them.
  const std::string line = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
  // The first two lines hold no position and must be skipped without failing the run.
  WriteTextFile("book.epd", "# a comment line\nnot a position\n" + line + "\n");
  NetdataOptions options = TinyRun("a.bin", 2);
  options.bookPath = "book.epd";
  options.randomPlies = 0;
  options.games = 1;
  ASSERT_EQ(RunNetdata(options), 0);
  const std::vector<NetRecord> records = Records(ReadTextFile("a.bin"));
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(NetRecordFen(records[0]), line);
  // A book that cannot be read must fail the run, not let the games start elsewhere.
  options.bookPath = "missing.epd";
  EXPECT_NE(RunNetdata(options), 0);
}

TEST_F(Netdata, TheTextExportHasALineForEveryRecord) {
  ASSERT_EQ(RunNetdata(TinyRun("a.bin", 2)), 0);
  ASSERT_EQ(ExportNetdata("a.bin", "a.txt"), 0);
  const std::vector<NetRecord> records = Records(ReadTextFile("a.bin"));
  std::string expected;
  for (const NetRecord& record : records) expected += NetRecordText(record) + "\n";
  EXPECT_EQ(ReadTextFile("a.txt"), expected);
  // Three extra bytes leave the size no multiple of a record, and the export must then report
  // failure.
  WriteTextFile("short.bin", ReadTextFile("a.bin") + "xyz");
  EXPECT_NE(ExportNetdata("short.bin", "short.txt"), 0);
}

TEST(NetdataArguments, ALimitIsNeededAndANetworkThatCannotBeUsedIsRefused) {
  NetdataOptions options;
  std::string error;
  EXPECT_FALSE(ParseNetdataArguments({"--out", "x.bin"}, options, error));
  EXPECT_NE(error.find("limit"), std::string::npos);
  ASSERT_TRUE(ParseNetdataArguments({"--out", "x.bin", "--positions", "100", "--threads", "2", "--nodes", "800",
                                     "--book", "b.epd", "--net", "n.nnue", "--seed", "9"},
                                    options, error))
      << error;
  EXPECT_EQ(options.positions, 100);
  EXPECT_EQ(options.nodes, 800);
  EXPECT_EQ(options.bookPath, "b.epd");
  EXPECT_EQ(options.seed, 9u);
  // With the book path cleared, only the network n.nnue is left for Ready to fail on, and the
  // error must name it.
  options.bookPath.clear();
  CNetGamePlayer player(options);
  EXPECT_FALSE(player.Ready(error));
  EXPECT_NE(error.find("n.nnue"), std::string::npos);
  // The hard node limit may not lie below the ordinary one: 500 against 800 is refused.
  EXPECT_FALSE(ParseNetdataArguments({"--out", "x.bin", "--games", "2", "--nodes", "800", "--hard-nodes", "500"},
                                     options, error));
}

}  // namespace
