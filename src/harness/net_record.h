// One training position of the network as a fixed record of 32 bytes, the
// unit of the files `quillmare netdata` writes and `quillmare train` reads.
// The files are the records back to back with no header, so two files
// concatenated are a file. Every field is little-endian:
//   bytes  0-7   occupancy: bit s set when square s (a1 = 0, h8 = 63) holds a man
//   bytes  8-23  the men in square order, one nibble each, the low nibble
//                first: bits 0-2 the kind (0 pawn ... 5 king), bit 3 Black
//   bytes 24-25  the search's score in centipawns, side to move, int16
//   byte  26     the game's result for the side to move: 0 loss, 1 draw, 2 win
//   byte  27     bit 0 Black to move, bits 1-4 the castling rights (White
//                king side, White queen side, Black king side, Black queen side)
//   byte  28     the en-passant square, 64 for none
//   byte  29     the fifty-move counter (plies)
//   bytes 30-31  the full-move number, uint16
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CPosition;

constexpr size_t kNetRecordSize = 32;
constexpr int kNetRecordMaxMen = 32;
constexpr int kNetRecordNoEnPassant = 64;

// The results as stored, for the side to move.
constexpr uint8_t kNetResultLoss = 0, kNetResultDraw = 1, kNetResultWin = 2;

struct NetRecord {
  uint64_t occupancy = 0;
  uint8_t men[kNetRecordMaxMen / 2] = {};
  int16_t score = 0;
  uint8_t result = kNetResultDraw;
  uint8_t flags = 0;
  uint8_t enPassant = kNetRecordNoEnPassant;
  uint8_t halfmoves = 0;
  uint16_t fullmove = 1;

  bool BlackToMove() const { return (flags & 1) != 0; }
  int CastlingRights() const { return (flags >> 1) & 15; }
  // The nibble of the `index`-th man in square order.
  int ManCode(int index) const { return (men[index >> 1] >> ((index & 1) * 4)) & 15; }
};

// Kind index (0 pawn ... 5 king) and colour (0 White, 1 Black) of a man's nibble.
constexpr int NetManKind(int code) { return code & 7; }
constexpr int NetManIsBlack(int code) { return code >> 3; }

// Calls visit(square, isBlack, kind) for every man of the record in square order.
template <typename Visit>
void ForEachNetMan(const NetRecord& record, Visit&& visit) {
  uint64_t rest = record.occupancy;
  for (int index = 0; rest != 0; ++index, rest &= rest - 1) {
    const int code = record.ManCode(index);
    visit(__builtin_ctzll(rest), NetManIsBlack(code), NetManKind(code));
  }
}

// The record of `position` with its game counters and labels. False when the
// position cannot be stored (more than 32 men).
bool PackNetRecord(const CPosition& position, int halfmoves, int fullmove, int score, uint8_t result,
                   NetRecord& record);

// The 32 bytes of a record and back. Decoding fails (false) on bytes that are
// no record: more than 32 men, a nibble that is no man, a result or an
// en-passant square out of range.
void EncodeNetRecord(const NetRecord& record, uint8_t bytes[kNetRecordSize]);
bool DecodeNetRecord(const uint8_t bytes[kNetRecordSize], NetRecord& record);

// The position as a full FEN text with both move counters
// ("rnbqkbnr/... w KQkq - 0 1"); CPosition::SetupFromFen reads it back.
std::string NetRecordFen(const NetRecord& record);

// One line of the text export: "<FEN> | <score> | <result>", the score in
// centipawns and the result (1.0, 0.5, 0.0) both from White's point of view,
// as the text readers of other trainers expect.
std::string NetRecordText(const NetRecord& record);
