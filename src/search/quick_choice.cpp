// The quickest legal choice; see quick_choice.h.
#include "search/quick_choice.h"

#include <algorithm>

#include "core/score.h"
#include "eval/evaluator.h"

int QuickValue(CSearchContext& context) {
  CPosition& position = context.position;
  if (!HasLegalMove(position)) return position.InCheck() ? kMateScore : 0;
  // Unlike QuietEval, which answers a check with a one-ply search, this settles for the static
  // evaluation, so no node is searched.
  if (position.InCheck()) return -FromSideToMove(position, context.evaluator.Evaluate(position));
  return -context.evaluator.QuietScore(position);
}

QuickChoice QuickOnePlyChoice(CSearchContext& context, const CPosition& root, std::span<const Move> allowed) {
  QuickChoice choice;
  // The callback sees each move already made on this copy; `root` itself is const.
  CPosition board = root;
  ForEachLegalMove(board, [&](Move move) {
    if (!allowed.empty() && std::find(allowed.begin(), allowed.end(), move) == allowed.end()) return;
    // The position after the move, in the context's own weights.
    context.SetPosition(board);
    const int value = QuickValue(context);
    ++choice.positions;
    // The kNoMove test accepts the first move even below the initial 0: with values -300 then
    // -120, both are taken and -120 stays.
    if (choice.move == kNoMove || value > choice.value) {
      choice.move = move;
      choice.value = value;
    }
  });
  return choice;
}
