// `go`: the search parameters, the time budget, and the hand-over to a driver.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/output.h"
#include "core/text.h"
#include "tree/engine.h"
#include "uci/command_queue.h"
#include "uci/uci.h"

namespace {

// The parameter named by `keyword`, or null for any other token.
int32_t* ParameterField(GoParameters& parameters, const char* keyword) {
  if (Equals(keyword, "wtime")) return &parameters.wtime;
  if (Equals(keyword, "btime")) return &parameters.btime;
  if (Equals(keyword, "winc")) return &parameters.winc;
  if (Equals(keyword, "binc")) return &parameters.binc;
  if (Equals(keyword, "movestogo")) return &parameters.movestogo;
  if (Equals(keyword, "depth")) return &parameters.depth;
  if (Equals(keyword, "movetime")) return &parameters.movetime;
  if (Equals(keyword, "mate")) return &parameters.mate;
  return nullptr;
}

}  // namespace

GoParameters CUci::ReadGoParameters() {
  GoParameters parameters;
  while (const char* token = NextToken()) {
    if (int32_t* field = ParameterField(parameters, token)) {
      // A keyword that ends the line has no value and is ignored.
      if (const char* value = NextToken()) {
        *field = ParseDecimal(value);
        // Every parameter but these four is a clock or a time.
        const bool count = field == &parameters.movestogo || field == &parameters.depth || field == &parameters.mate;
        if (!count) parameters.timed = true;
      }
    } else if (Equals(token, "nodes")) {
      // A count of positions may pass 32 bits in a long analysis.
      if (const char* value = NextToken()) parameters.nodes = ParseDecimal64(value);
    } else if (Equals(token, "infinite")) {
      parameters.infinite = true;
    } else if (Equals(token, "ponder")) {
      parameters.ponder = true;
    } else if (Equals(token, "searchmoves")) {
      ReadSearchMoves(parameters.searchMoves);
    }
    // Anything else is ignored.
  }
  return parameters;
}

void CUci::ReadSearchMoves(RootMoves& moves) {
  for (;;) {
    const std::size_t cursor = tokenCursor_;
    const char* token = NextToken();
    if (token == nullptr) return;
    if (token[0] == '\0') continue;  // two separators in a row
    const Move move = frontEndBoard.LegalMoveOfText(token);
    if (move == kNoMove) {
      tokenCursor_ = cursor;
      return;
    }
    moves.Add(move);
  }
}

void CUci::HandleGo() {
  const GoParameters parameters = ReadGoParameters();
  if (positionRefused) {
    // No move of the board's position would be legal in the one the GUI sent.
    LogMessage("info string invalid position\nbestmove 0000\n");
    return;
  }
  BeginSearchFrame(parameters);
  engine.Go(frontEndBoard, parameters);
  EndSearchFrame();
}

void CUci::BeginSearchFrame(const GoParameters& parameters) {
  const SearchMode mode = parameters.infinite ? SearchMode::kInfinite
                          : parameters.ponder ? SearchMode::kPonder
                                              : SearchMode::kNormal;
  BeginJob(JobKind::kSearch, mode);
}

void CUci::EndSearchFrame() {
  std::fflush(stdout);
  EndJob();
}
