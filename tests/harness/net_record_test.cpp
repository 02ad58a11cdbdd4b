// The network's training record: a position and its labels survive the 32
// bytes, and the text export says what the record holds.
#include "harness/net_record.h"

#include <gtest/gtest.h>

#include <string>

#include "board/position.h"

namespace {

struct RecordCase {
  const char* fen;  // full FEN, counters included
  int score;
  uint8_t result;
  const char* text;  // the export line's labels, from White's side
};

// Both sides to move, every castling subset kind, en passant, promoted men,
// 32 men, a bare ending, extreme scores.
const RecordCase kCases[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 25, kNetResultDraw, " | 25 | 0.5"},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b Kq - 3 17", -140, kNetResultWin, " | 140 | 0.0"},
    {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", 31, kNetResultLoss, " | 31 | 0.0"},
    {"rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 3", 7, kNetResultLoss, " | -7 | 1.0"},
    {"1QN5/4k3/8/8/8/8/3K4/qn6 w - - 47 130", 32767, kNetResultWin, " | 32767 | 1.0"},
    {"8/8/8/4k3/8/8/3K4/8 b - - 99 300", -32767, kNetResultDraw, " | 32767 | 0.5"},
};

std::string FirstFourFields(const std::string& fen) {
  size_t at = 0;
  for (int field = 0; field < 4; ++field) at = fen.find(' ', at) + 1;
  return fen.substr(0, at);
}

int Counter(const std::string& fen, int field) {
  size_t at = 0;
  for (int f = 0; f < field; ++f) at = fen.find(' ', at) + 1;
  return std::stoi(fen.substr(at));
}

TEST(NetRecord, PositionScoreAndResultSurviveTheBytes) {
  for (const RecordCase& c : kCases) {
    SCOPED_TRACE(c.fen);
    const std::string fen = c.fen;
    CPosition position;
    ASSERT_TRUE(position.SetupFromFen(c.fen));
    NetRecord record;
    ASSERT_TRUE(PackNetRecord(position, Counter(fen, 4), Counter(fen, 5), c.score, c.result, record));
    uint8_t bytes[kNetRecordSize];
    EncodeNetRecord(record, bytes);
    NetRecord back;
    ASSERT_TRUE(DecodeNetRecord(bytes, back));
    EXPECT_EQ(back.score, c.score);
    EXPECT_EQ(back.result, c.result);

    // The FEN export is the position exactly, counters included, and reads
    // back into the same bytes.
    EXPECT_EQ(NetRecordFen(back), fen);
    char written[kFenBufferSize];
    position.WriteFen(written);
    EXPECT_EQ(FirstFourFields(NetRecordFen(back)), written);
    CPosition again;
    ASSERT_TRUE(again.SetupFromFen(NetRecordFen(back).c_str()));
    NetRecord repacked;
    ASSERT_TRUE(PackNetRecord(again, back.halfmoves, back.fullmove, back.score, back.result, repacked));
    uint8_t repackedBytes[kNetRecordSize];
    EncodeNetRecord(repacked, repackedBytes);
    EXPECT_EQ(std::string(bytes, bytes + kNetRecordSize), std::string(repackedBytes, repackedBytes + kNetRecordSize));

    EXPECT_EQ(NetRecordText(back), fen + c.text);
  }
}

TEST(NetRecord, TheByteLayoutIsTheDocumentedOne) {
  CPosition position;
  ASSERT_TRUE(position.SetupFromFen("4k3/8/8/8/8/8/8/R3K3 b Q - 5 40"));
  NetRecord record;
  ASSERT_TRUE(PackNetRecord(position, 5, 40, -300, kNetResultWin, record));
  uint8_t bytes[kNetRecordSize];
  EncodeNetRecord(record, bytes);
  // Rook a1 (square 0), king e1 (4), king e8 (60): White rook 3, White king 5, Black king 8 | 5.
  const uint8_t expected[kNetRecordSize] = {0x11, 0, 0, 0, 0, 0, 0, 0x10, 0x53, 0x0D, 0, 0, 0, 0, 0, 0,
                                            0,    0, 0, 0, 0, 0, 0, 0,    0xD4, 0xFE, 2, 1 | (2 << 1), 64, 5, 40, 0};
  EXPECT_EQ(std::string(bytes, bytes + kNetRecordSize), std::string(expected, expected + kNetRecordSize));
}

TEST(NetRecord, BytesThatAreNoPositionAreRefused) {
  CPosition position;
  ASSERT_TRUE(position.SetupFromFen("4k3/8/8/8/8/8/8/4K3 w - - 0 1"));
  NetRecord record;
  ASSERT_TRUE(PackNetRecord(position, 0, 1, 0, kNetResultDraw, record));
  uint8_t good[kNetRecordSize];
  EncodeNetRecord(record, good);
  struct Fault {
    int byte;
    uint8_t value;
  };
  // A man of kind 6, a result of 3, an en-passant square past 64, unknown flag bits, 33 men.
  const Fault faults[] = {{8, 0x06}, {26, 3}, {28, 65}, {27, 0x40}};
  for (const Fault& fault : faults) {
    uint8_t bad[kNetRecordSize];
    std::copy(good, good + kNetRecordSize, bad);
    bad[fault.byte] = fault.value;
    NetRecord decoded;
    EXPECT_FALSE(DecodeNetRecord(bad, decoded)) << "byte " << fault.byte;
  }
  uint8_t crowded[kNetRecordSize] = {};
  for (int i = 0; i < 8; ++i) crowded[i] = 0xFF;
  NetRecord decoded;
  EXPECT_FALSE(DecodeNetRecord(crowded, decoded));
}

}  // namespace
