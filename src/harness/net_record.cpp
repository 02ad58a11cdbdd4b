/*
 * Converts a training position between the board, a compact record, its 32 bytes and text.
 * PackNetRecord walks the squares from a1 to h8 and stores a bit per man in the occupancy and a
 * nibble per man in the list, so the n-th set bit belongs to the n-th nibble. ForEachNetMan and
 * NetRecordFen depend on that pairing. DecodeNetRecord checks the ranges that the text functions
 * later use as array indices, so bytes from a file should pass through it first.
 */
#include "harness/net_record.h"

#include <cstdio>

#include "board/position.h"

namespace {

constexpr int kKindCount = 6;
// Bit 3 of a man's nibble, above the three bits of the kind: a black king is 5 | 8 = 13.
constexpr int kBlackBit = 8;
constexpr uint8_t kBlackToMoveFlag = 1;
constexpr int kCastlingShift = 1;
constexpr char kFenLetters[2][kKindCount + 1] = {"PNBRQK", "pnbrqk"};
// The castling letters in the order of the rights' bits.
constexpr char kCastlingLetters[] = "KQkq";

// Shifting instead of copying memory makes the bytes independent of the host's byte order: 0x1234
// in two bytes is 34 then 12.
void PutLittleEndian(uint8_t* bytes, uint64_t value, int size) {
  for (int i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint64_t GetLittleEndian(const uint8_t* bytes, int size) {
  uint64_t value = 0;
  for (int i = 0; i < size; ++i) value |= static_cast<uint64_t>(bytes[i]) << (8 * i);
  return value;
}

}  // namespace

bool PackNetRecord(const CPosition& position, int halfmoves, int fullmove, int score, uint8_t result,
                   NetRecord& record) {
  record = NetRecord{};
  int index = 0;
  // The loop has no condition of its own and leaves after h8 has been handled, so the square is
  // not advanced past the last one.
  for (Square square = kSquareA1;; ++square) {
    const int code = position.Cells()[CellOfSquare(square)];
    if (code != kEmpty) {
      // A 33rd man would not fit in the list. The record is then left partly filled, so the caller
      // must not use it after false.
      if (index == kNetRecordMaxMen) return false;
      const int nibble = KindIndex(KindOf(code)) | (ColourOf(code) == kBlack ? kBlackBit : 0);
      record.occupancy |= SquareBit(square);
      // Even indices take the low nibble and odd ones the high: man 5 goes into the upper half of
      // men[2].
      record.men[index >> 1] = static_cast<uint8_t>(record.men[index >> 1] | (nibble << ((index & 1) * 4)));
      ++index;
    }
    if (square == kSquareH8) break;
  }
  // The counters and the score saturate instead of wrapping, so a score of 40000 is stored as
  // 32767.
  record.score = static_cast<int16_t>(score < INT16_MIN ? INT16_MIN : score > INT16_MAX ? INT16_MAX : score);
  record.result = result;
  record.flags = static_cast<uint8_t>((position.SideToMove() == kBlack ? kBlackToMoveFlag : 0) |
                                      ((position.CastlingRights() & 15) << kCastlingShift));
  record.enPassant = position.EnPassantCell() == 0 ? kNetRecordNoEnPassant
                                                   : static_cast<uint8_t>(SquareOfCell(AsCell(position.EnPassantCell())));
  record.halfmoves = static_cast<uint8_t>(halfmoves < 0 ? 0 : halfmoves > 255 ? 255 : halfmoves);
  record.fullmove = static_cast<uint16_t>(fullmove < 1 ? 1 : fullmove > 65535 ? 65535 : fullmove);
  return true;
}

void EncodeNetRecord(const NetRecord& record, uint8_t bytes[kNetRecordSize]) {
  PutLittleEndian(bytes, record.occupancy, 8);
  for (int i = 0; i < kNetRecordMaxMen / 2; ++i) bytes[8 + i] = record.men[i];
  PutLittleEndian(bytes + 24, static_cast<uint16_t>(record.score), 2);
  bytes[26] = record.result;
  bytes[27] = record.flags;
  bytes[28] = record.enPassant;
  bytes[29] = record.halfmoves;
  PutLittleEndian(bytes + 30, record.fullmove, 2);
}

bool DecodeNetRecord(const uint8_t bytes[kNetRecordSize], NetRecord& record) {
  record.occupancy = GetLittleEndian(bytes, 8);
  for (int i = 0; i < kNetRecordMaxMen / 2; ++i) record.men[i] = bytes[8 + i];
  record.score = static_cast<int16_t>(GetLittleEndian(bytes + 24, 2));
  record.result = bytes[26];
  record.flags = bytes[27];
  record.enPassant = bytes[28];
  record.halfmoves = bytes[29];
  record.fullmove = static_cast<uint16_t>(GetLittleEndian(bytes + 30, 2));
  // The count is checked before the nibbles are read, because ManCode would run past the 16 bytes
  // of the list for a 33rd man.
  const int men = __builtin_popcountll(record.occupancy);
  if (men > kNetRecordMaxMen || record.result > kNetResultWin || record.enPassant > kNetRecordNoEnPassant ||
      (record.flags >> 5) != 0)
    return false;
  // Kinds 6 and 7 fit in the three bits but name no man, and would index past the letters of
  // kFenLetters.
  for (int i = 0; i < men; ++i)
    if (NetManKind(record.ManCode(i)) >= kKindCount) return false;
  return true;
}

std::string NetRecordFen(const NetRecord& record) {
  char board[64] = {};
  ForEachNetMan(record, [&](int square, int isBlack, int kind) { board[square] = kFenLetters[isBlack][kind]; });
  std::string fen;
  // FEN lists the eighth rank first, while squares count up from a1, so the rows run downwards.
  for (int row = 7; row >= 0; --row) {
    int emptyRun = 0;
    for (int column = 0; column < 8; ++column) {
      const char letter = board[8 * row + column];
      if (letter == 0) {
        ++emptyRun;
        continue;
      }
      if (emptyRun > 0) fen += static_cast<char>('0' + emptyRun);
      emptyRun = 0;
      fen += letter;
    }
    if (emptyRun > 0) fen += static_cast<char>('0' + emptyRun);
    if (row > 0) fen += '/';
  }
  fen += record.BlackToMove() ? " b " : " w ";
  const int rights = record.CastlingRights();
  for (int right = 0; right < 4; ++right)
    if (rights & (1 << right)) fen += kCastlingLetters[right];
  if (rights == 0) fen += '-';
  fen += ' ';
  if (record.enPassant == kNetRecordNoEnPassant) {
    fen += '-';
  } else {
    // The low three bits are the file and the rest the rank: square 20 gives 'a' + 4 and '1' + 2,
    // which is e3.
    fen += static_cast<char>('a' + (record.enPassant & 7));
    fen += static_cast<char>('1' + (record.enPassant >> 3));
  }
  fen += ' ' + std::to_string(record.halfmoves) + ' ' + std::to_string(record.fullmove);
  return fen;
}

std::string NetRecordText(const NetRecord& record) {
  const bool black = record.BlackToMove();
  const int whiteScore = black ? -record.score : record.score;
  // Seen from the other side a win (2) becomes 0, a loss becomes 2, and a draw stays 1.
  const int whiteResult = black ? kNetResultWin - record.result : record.result;
  static constexpr const char* kResultTexts[] = {"0.0", "0.5", "1.0"};
  return NetRecordFen(record) + " | " + std::to_string(whiteScore) + " | " + kResultTexts[whiteResult];
}
