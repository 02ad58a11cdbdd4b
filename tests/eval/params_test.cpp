// Weights, the parameter file loader, and the tables derived from the weights.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/position.h"
#include "eval/params.h"
#include "eval_fixture.h"

namespace {

// Square numbers (a1 = 0) named as on the board.
constexpr int Sq(const char* name) { return (name[1] - '1') * 8 + (name[0] - 'a'); }

// Piece-square tables are indexed by 2 * kind for White and 2 * kind + 1 for Black, so the king,
// kind 5, has ordinals 10 and 11.
constexpr int kWhitePawnOrdinal = 0, kBlackPawnOrdinal = 1, kWhiteKnightOrdinal = 2, kWhiteKingOrdinal = 10;

// Looking a name up must lead back to its own index. If two entries shared a name, FindParam would
// give one answer for both and one of them would fail here, which is how the round trip also
// proves the names distinct.
TEST(ParamTableNames, DistinctAndFoundAtTheirIndex) {
  for (int i = 0; i < kParamCount; ++i) {
    SCOPED_TRACE(kParamNames[i]);
    EXPECT_EQ(FindParam(kParamNames[i]), i);
  }
  EXPECT_EQ(FindParam("_pawn"), -1);  // names compare case-sensitively
  EXPECT_EQ(FindParam(""), -1);
  // A prefix of "_Pawn" must not match: the lookup compares whole names.
  EXPECT_EQ(FindParam("_Paw"), -1);
}

// Ties the index constant, the name and the built-in value together, so an entry added to or moved
// in just one of the tables shifts the rows behind it and shows up. Numbered groups start at 1,
// hence kParamIsolated1 + 5 is "_Isolated6". The piece-square weights run in blocks of six per
// kind: the king's block starts at 5 * 6 = 30 and ends at 35.
TEST(ParamTableNames, NamesDefaultsAndIndexesAgree) {
  struct Row {
    int index;
    const char* name;
    int value;
  };
  const Row rows[] = {
      {kParamPawn, "_Pawn", 100},
      {kParamQueen, "_Queen", 937},
      {kParamQueenEG, "_QueenEG", 844},
      {kParamBishopPair, "_BishopPair", 34},
      {kParamQRR, "_Q_RR", 0},
      {kParamMobKnightEG, "_MOBKNIGHTEG", 4},
      {kParamBishopMobility, "BishopMobility", 5},
      {kParamOpenFile, "EvOpenFile", 19},
      {kParamRookTrapEG, "RookTrapEG", 39},
      {kParamSevenRankEG, "SevenRankEG", -1},
      {kParamKingOpenEG, "KingOpenEG", 20},
      {kParamDevelopFactorEG, "DevelopFactorEG", 18},
      {kParamPassedEG, "_PassedEG", 6},
      {kParamIsolated1 + 5, "_Isolated6", 13},
      {kParamIsolatedEG1 + 1, "_IsolatedEG2", -13},
      {kParamConnected1 + 5, "_Connected6", 48},
      {kParamConnectedEG1 + 4, "_ConnectedEG5", 18},
      {kParamDoubled1 + 2, "_Doubled3", -84},
      {kParamDoubledEG1 + 1, "_DoubledEG2", -20},
      {kParamBackPawnEG, "_BackPawnEG", 9},
      {kParamMayoria, "pn_Mayoria", -10},
      {kParamBadBishopEG, "pn_BadBishopEG", 0},
      {kParamPsqBase, "_XPawn", -1},
      {kParamPsqBase + 5, "_APawnEG", -6},
      {kParamPsqBase + 30, "_XKing", -13},
      {kParamPsqBase + 35, "_AKingEG", 3},
      {kParamPCentre5, "_PCentre5", 11},
      {kParamPSecond, "_PSecond", -6},
      {kParamSafetyQ, "SafetyQ", 24},
      {kParamNUndefend, "NUndefend", 6},
      {kParamPUndefend, "PUndefend", 0},
      {kParamEndFeatures, "_EndFeatures", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_STREQ(kParamNames[row.index], row.name);
    EXPECT_EQ(kBuiltInParamValues[row.index], row.value);
  }
}

// --- parameter file -------------------------------------------------------

class ParamFileTest : public DefaultEvalTest {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X's in place, so the pattern has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/quillmare-params-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory_ = pattern;
    path_ = directory_ + "/params.txt";
  }
  void TearDown() override {
    // rmdir removes only an empty directory, so the file goes first. Tests that wrote no file
    // simply let this call fail.
    std::remove(path_.c_str());
    rmdir(directory_.c_str());
  }
  void WriteFile(const std::string& content) {
    // Binary mode and an explicit size pass the content through byte for byte, including an
    // embedded NUL.
    FILE* file = std::fopen(path_.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(content.data(), 1, content.size(), file);
    std::fclose(file);
  }
  // Loads a file and returns what the loader printed.
  std::string Load(const std::string& path) {
    testing::internal::CaptureStdout();
    weights_.LoadFile(path.c_str());
    return testing::internal::GetCapturedStdout();
  }
  // The name must be a known one, since FindParam answers -1 for others and that would be used as
  // an index.
  int Value(const char* name) const { return weights_.Value(FindParam(name)); }

  std::string directory_;
  std::string path_;
};

// Load results are compared with these texts as a whole, so an additional line of output from the
// loader fails the test too.
constexpr char kLoaded[] = "info string parameters file successfully loaded\n";
constexpr char kNoWeight[] =
    "info string Error loading parameters file: no Param(name,value) line for a known weight.\n";

TEST_F(ParamFileTest, LinesStoreOrAreIgnored) {
  struct Row {
    const char* content;
    const char* name;
    int expected;
    bool stored;  // false: the line is ignored, so the file names no weight
  };
  // A line counts only if it starts with exactly "Param(" and a known name runs up to a comma. The
  // number after it may have leading blanks and a sign, ends at the first other character, and is
  // 0 without digits; the closing bracket is optional. Values keep their low 16 bits: 70000 -
  // 65536 = 4464, -40000 + 65536 = 25536, and 2^63 - 1 has all low bits set, giving -1. Ignored
  // rows expect the built-in value.
  const Row rows[] = {
      {"Param(_Passed,5)\n", "_Passed", 5, true},
      {"Param(BishopMobility, -3)\n", "BishopMobility", -3, true},
      {"Param(BishopMobility,+7)\n", "BishopMobility", 7, true},
      {"Param( BishopMobility,3)\n", "BishopMobility", 5, false},
      {"param(BishopMobility,3)\n", "BishopMobility", 5, false},
      {"  Param(_Rook,480)\n", "_Rook", 500, false},
      {"Param(_Rook,480) and a comment\n", "_Rook", 480, true},
      {"Param(_Rook,480\n", "_Rook", 480, true},
      {"Param(_Rook,abc)\n", "_Rook", 0, true},
      {"Param(_Rook 480)\n", "_Rook", 500, false},
      {"Param[_Rook,480]\n", "_Rook", 500, false},
      {"Param(_Rook,)", "_Rook", 0, true},
      {"Param(_EndFeatures,7)", "_EndFeatures", 7, true},
      {"Param(_Queen,70000)\n", "_Queen", 4464, true},
      {"Param(_Queen,-40000)\n", "_Queen", 25536, true},
      {"Param(_Queen,123456789012345678901234)\n", "_Queen", -1, true},  // clamped to 2^63 - 1
      {"Param(_Queen,-123456789012345678901234)\n", "_Queen", 0, true},  // clamped to -2^63
      {"Param(_Queen,5)\nParam(_Queen,6)\n", "_Queen", 6, true},
      {"# tuned values\n\nParam(_Knight,310)\nrubbish\n", "_Knight", 310, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.content);
    // Start again from the built-in weights; otherwise the _Rook value stored by one row would
    // still be there when a later, ignored row expects 500.
    weights_ = CEvalWeights();
    WriteFile(row.content);
    EXPECT_EQ(Load(path_), row.stored ? kLoaded : kNoWeight);
    EXPECT_EQ(Value(row.name), row.expected);
  }
}

TEST_F(ParamFileTest, LinesWithoutAStoredValueChangeNothing) {
  // The last entry passes its length, 18, because the string would otherwise end at the NUL. The
  // loader sees that line end before the comma, so it finds no value.
  const std::string contents[] = {
      "", "no parameters here\n", "Param(,12345)\n", "Param(Unknown,12345)\n", "Param(_Rook\n",
      "Param(_Rook)))))))))))))\n", std::string(1000, 'x'), std::string("Param(_Rook\0,480)\n", 18),
  };
  for (const std::string& content : contents) {
    SCOPED_TRACE(content);
    weights_ = CEvalWeights();
    WriteFile(content);
    EXPECT_EQ(Load(path_), kNoWeight) << "a file that names no weight is no parameter file";
    for (int i = 0; i < kParamCount; ++i) ASSERT_EQ(weights_.Value(i), kBuiltInParamValues[i]) << kParamNames[i];
  }
}

// A physical line is read in pieces of 127 characters, each judged as a line.
TEST_F(ParamFileTest, LongLinesAreReadInPiecesOf127Characters) {
  // The value lies beyond the first piece: the first piece reads no digits.
  WriteFile("Param(_Rook," + std::string(130, ' ') + "480)\n");
  // "Param(_Rook," takes 12 characters and 115 blanks fill the first piece, which stores 0. The
  // other 15 blanks and "480)" form a second piece that does not start with "Param(" and is
  // ignored.
  EXPECT_EQ(Load(path_), kLoaded);
  EXPECT_EQ(Value("_Rook"), 0);

  // A line that starts at the 128th character is read as a line of its own.
  weights_ = CEvalWeights();
  WriteFile(std::string(127, 'x') + "Param(_Rook,470)\n");
  Load(path_);
  EXPECT_EQ(Value("_Rook"), 470);

  weights_ = CEvalWeights();
  // One x fewer puts the "P" at the end of the first piece. The second then starts with "aram("
  // and is ignored, so the built-in 500 stays.
  WriteFile(std::string(126, 'x') + "Param(_Rook,470)\n");
  Load(path_);
  EXPECT_EQ(Value("_Rook"), 500);
}

TEST_F(ParamFileTest, MissingFileReportsAndChangesNothing) {
  // A file that cannot be opened has a message of its own, distinct from kNoWeight for one that
  // opens but names no weight.
  EXPECT_EQ(Load(directory_ + "/does-not-exist.txt"), "info string Error loading parameters file.\n");
  for (int i = 0; i < kParamCount; ++i) ASSERT_EQ(weights_.Value(i), kBuiltInParamValues[i]);
}

TEST_F(ParamFileTest, ReadOnlyFileLoads) {
  WriteFile("Param(_Bishop,333)\n");
  // The loader has to open the file for reading only. Clean-up still works, as deleting a file
  // needs write permission on its directory, not on the file.
  ASSERT_EQ(chmod(path_.c_str(), 0444), 0);
  EXPECT_EQ(Load(path_), kLoaded);
  EXPECT_EQ(Value("_Bishop"), 333);
}

// Table weights act only after the next selection of level 1 or 2.
TEST_F(ParamFileTest, DerivedTablesWaitForALevelSelection) {
  WriteFile("Param(_Passed,5)\nParam(_Pawn,90)\nParam(_XKnight,1)\n");
  Load(path_);
  EXPECT_EQ(weights_.PassedBonus(0, 1), 4);
  EXPECT_EQ(weights_.MaterialValues()[0], 100);
  EXPECT_EQ(weights_.PieceSquare().values[kWhiteKnightOrdinal][Sq("d4")][0], 48);

  weights_.SelectLevel(0);  // the fixed tables leave material and passed bonus alone
  EXPECT_EQ(weights_.PassedBonus(0, 1), 4);
  EXPECT_EQ(weights_.MaterialValues()[0], 100);

  weights_.SelectLevel(2);
  // Row r is the weight times r * (r + 1) / 2, so with _Passed at 5 row 4 gives 5 * 10 = 50.
  const int expected[8] = {0, 5, 15, 30, 50, 75, 105, 140};
  for (int r = 0; r < 8; ++r) EXPECT_EQ(weights_.PassedBonus(0, r), expected[r]) << "row " << r;
  EXPECT_EQ(weights_.MaterialValues()[0], 90);
  EXPECT_EQ(weights_.PieceSquare().values[kWhiteKnightOrdinal][Sq("d4")][0], 1 * 4 + 6 * 4);
}

// --- derived tables -------------------------------------------------------

using DerivedTables = DefaultEvalTest;

// No level is selected here, so the rows also check that a newly constructed CEvalWeights already
// has its tables built. The last index picks the middle game (0) or end game (1) half.
TEST_F(DerivedTables, DefaultPieceSquareValues) {
  struct Row {
    int ordinal;
    const char* square;
    int mg, eg;
  };
  // Black rows are the negated White values of the square mirrored across the board's middle:
  // White's e4 pawn has 9, -14 and Black's e5 pawn -9, 14.
  const Row rows[] = {
      {kWhitePawnOrdinal, "e4", 9, -14},   {kWhitePawnOrdinal, "d3", -5, -7},   {kWhitePawnOrdinal, "a2", -6, -6},
      {kWhitePawnOrdinal, "d5", 15, -20},  {kWhiteKnightOrdinal, "d4", 48, 48}, {kWhiteKnightOrdinal, "a1", 12, 12},
      {kWhiteKingOrdinal, "g1", -15, 9},   {kWhiteKingOrdinal, "e4", -56, 45},  {kBlackPawnOrdinal, "e5", -9, 14},
      {kWhiteKingOrdinal + 1, "g8", 15, -9},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.square) + " ordinal " + std::to_string(row.ordinal));
    EXPECT_EQ(weights_.PieceSquare().values[row.ordinal][Sq(row.square)][0], row.mg);
    EXPECT_EQ(weights_.PieceSquare().values[row.ordinal][Sq(row.square)][1], row.eg);
  }
}

TEST_F(DerivedTables, MaterialAndPassedBonusDefaults) {
  // Five middle game values in the order pawn, knight, bishop, rook, queen, then the same five for
  // the end game.
  const int material[10] = {100, 301, 295, 500, 937, 100, 287, 298, 469, 844};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(weights_.MaterialValues()[i], material[i]) << i;
  const int middle[8] = {0, 4, 12, 24, 40, 60, 84, 112};
  const int end[8] = {0, 6, 18, 36, 60, 90, 126, 168};
  for (int r = 0; r < 8; ++r) {
    EXPECT_EQ(weights_.PassedBonus(0, r), middle[r]) << r;
    EXPECT_EQ(weights_.PassedBonus(1, r), end[r]) << r;
  }
}

TEST_F(DerivedTables, BlackEntriesMirrorWhiteAfterEitherBuilder) {
  // Non-default weights make every construction weight show in the check.
  for (int i = kParamPsqBase; i <= kParamPSecond; ++i) weights_.Set(i, static_cast<int16_t>(i % 7 - 3));
  // The weights were set after construction, so level 2 must come first to rebuild from them.
  // Going on to 0 and then 1 makes each builder replace the other's tables.
  for (int level : {2, 0, 1}) {
    SCOPED_TRACE("level " + std::to_string(level));
    weights_.SelectLevel(level);
    // s ^ 56 flips the rank and keeps the file, so a1 (0) pairs with a8 (56).
    for (int kind = 0; kind < 6; ++kind)
      for (int s = 0; s < 64; ++s)
        for (int half = 0; half < 2; ++half)
          ASSERT_EQ(weights_.PieceSquare().values[2 * kind + 1][s][half], -weights_.PieceSquare().values[2 * kind][s ^ 56][half])
              << "kind " << kind << " square " << s;
  }
}

TEST_F(DerivedTables, FixedTablesAtLevelZeroAndOutOfRangeLevels) {
  struct Row {
    int ordinal;
    const char* square;
    int mg, eg;
  };
  const Row rows[] = {
      {kWhitePawnOrdinal, "d2", -20, -20}, {kBlackPawnOrdinal, "d7", 20, 20},      {kWhitePawnOrdinal, "h7", 50, 50},
      {2 * 3, "g7", 5, 5},                 {2 * 3, "b1", 3, 3},                    {2 * 4, "h8", 0, 0},
      {2 * 4, "h1", -30, -30},             {kWhiteKingOrdinal, "g1", 30, -30},     {kWhiteKingOrdinal, "h1", 20, -80},
      {kWhiteKingOrdinal, "h8", -30, 0},   {kWhiteKingOrdinal + 1, "h1", 30, 0},  {2 * 2, "b3", 10, 10},
  };
  for (int level : {0, 7, -1, 3}) {
    SCOPED_TRACE("level " + std::to_string(level));
    // Selecting level 2 first puts the weight-built tables in place, so the fixed values below can
    // only come from the selection that follows.
    weights_.SelectLevel(2);
    weights_.SelectLevel(level);
    // Levels outside 0 to 2 fall back to level 0 and are reported as 0, not as the number asked
    // for.
    EXPECT_EQ(weights_.Level(), 0);
    for (const Row& row : rows) {
      SCOPED_TRACE(row.square);
      EXPECT_EQ(weights_.PieceSquare().values[row.ordinal][Sq(row.square)][0], row.mg);
      EXPECT_EQ(weights_.PieceSquare().values[row.ordinal][Sq(row.square)][1], row.eg);
    }
  }
  weights_.SelectLevel(1);
  EXPECT_EQ(weights_.Level(), 1);
  // Back on the weight-built tables: both halves add up to 0 for d2, where the fixed table had
  // -20.
  EXPECT_EQ(weights_.PieceSquare().values[kWhitePawnOrdinal][Sq("d2")][0], -1 * 2 + 2 * 1 + 0);
  EXPECT_EQ(weights_.PieceSquare().values[kWhitePawnOrdinal][Sq("d2")][1], -1 * 2 - 6 * 1 + 2 * 4);
}

}  // namespace
