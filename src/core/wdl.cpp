#include "core/wdl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// a(t) and b(t), t = material / 78: a is the score at which winning and
// drawing are equally likely, b how fast the chances change with the score.
// Fitted by maximum likelihood to self-play positions (tools/wdl_fit.py).
constexpr double kA[3] = {397.10, -976.45, 715.58};
constexpr double kB[3] = {300.20, -630.56, 566.25};
constexpr int kFullMaterial = 78;

// Beyond this the chances no longer change in a way permille can show.
constexpr int kScoreCap = 4000;

double Logistic(double x) { return 1.0 / (1.0 + std::exp(-x)); }

int Permille(double chance) { return static_cast<int>(std::lround(1000.0 * chance)); }

}  // namespace

int MaterialOfFen(const char* fen) {
  int material = 0;
  for (const char* c = fen; *c != '\0' && *c != ' '; ++c) {
    switch (*c) {
      case 'P': case 'p': material += 1; break;
      case 'N': case 'n': case 'B': case 'b': material += 3; break;
      case 'R': case 'r': material += 5; break;
      case 'Q': case 'q': material += 9; break;
      default: break;
    }
  }
  return material;
}

Wdl WdlFromScore(int centipawns, int material) {
  const double t = static_cast<double>(std::clamp(material, 0, kFullMaterial)) / kFullMaterial;
  const double a = kA[0] + (kA[1] + kA[2] * t) * t;
  const double b = kB[0] + (kB[1] + kB[2] * t) * t;
  const double s = std::clamp(centipawns, -kScoreCap, kScoreCap);
  const int win = Permille(Logistic((s - a) / b));
  const int loss = Permille(Logistic((-s - a) / b));
  // a stays above 0, so win and loss leave room for the draw; the clamp
  // only guards the rounding.
  const int draw = std::max(1000 - win - loss, 0);
  return {win, draw, 1000 - win - draw};
}

Wdl WdlWin() { return {1000, 0, 0}; }
Wdl WdlLoss() { return {0, 0, 1000}; }
Wdl WdlDraw() { return {0, 1000, 0}; }

void WdlText(const Wdl& wdl, char* buffer, int size) {
  std::snprintf(buffer, static_cast<size_t>(size), " wdl %d %d %d", wdl.win, wdl.draw, wdl.loss);
}
