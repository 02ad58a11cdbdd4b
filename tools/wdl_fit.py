#!/usr/bin/env python3
"""Fits the win/draw/loss model behind UCI_ShowWDL to self-play positions.

    tools/wdl_fit.py ENGINE DATA

DATA is a `quillmare datagen` file: a FEN and the game's result for White
on each line. Every position is scored by the engine's quiet evaluation
(`debug eval`, from the side to move), then the model

    win  = 1 / (1 + exp(-(s - a) / b))
    loss = 1 / (1 + exp(-(-s - a) / b))
    draw = 1 - win - loss

with a and b quadratic in t = material / 78 (pawn 1, knight and bishop 3,
rook 5, queen 9, both sides) is fitted by maximum likelihood (Newton's
method over positions binned by material and score). Prints the six constants and how
well they fit.
"""
import math
import subprocess
import sys

PIECE = {"p": 1, "n": 3, "b": 3, "r": 5, "q": 9}
SCORE_BIN = 10
SCORE_CAP = 1500


def material(fen):
    return sum(PIECE.get(c.lower(), 0) for c in fen.split()[0])


def read_data(path):
    rows = []
    with open(path) as handle:
        for line in handle:
            parts = line.split()
            if len(parts) < 3 or line.startswith("#"):
                continue
            result = {"1": 1.0, "0.5": 0.5, "0": 0.0, "1-0": 1.0, "1/2-1/2": 0.5, "0-1": 0.0}.get(parts[-1])
            if result is None:
                continue
            rows.append((" ".join(parts[:-1]), result))
    return rows


def score_positions(engine, rows):
    commands = []
    for fen, _ in rows:
        commands.append("position fen %s\ndebug eval\n" % fen)
    commands.append("quit\n")
    out = subprocess.run([engine], input="".join(commands), capture_output=True, text=True, check=True).stdout
    scores = [int(line.split()[1]) for line in out.splitlines() if line.startswith("score ")]
    if len(scores) != len(rows):
        sys.exit("expected %d scores, read %d" % (len(rows), len(scores)))
    return scores


def model(params, s, t):
    a = 100.0 * (params[0] + params[1] * t + params[2] * t * t)
    b = 100.0 * (params[3] + params[4] * t + params[5] * t * t)
    return a, b


def probabilities(params, s, t):
    a, b = model(params, s, t)
    win = 1.0 / (1.0 + math.exp(-(s - a) / b))
    loss = 1.0 / (1.0 + math.exp(-(-s - a) / b))
    return win, max(1.0 - win - loss, 1e-9), loss, a, b


def log_loss_and_gradient(params, bins):
    total = 0.0
    count = 0
    grad = [0.0] * 6
    for (m, s), (w, d, l) in bins.items():
        t = m / 78.0
        pw, pd, pl, a, b = probabilities(params, s, t)
        total -= w * math.log(max(pw, 1e-12)) + d * math.log(pd) + l * math.log(max(pl, 1e-12))
        count += w + d + l
        # d/da and d/db of each probability.
        dw_da = -pw * (1 - pw) / b
        dw_db = -pw * (1 - pw) * (s - a) / (b * b)
        dl_da = -pl * (1 - pl) / b
        dl_db = -pl * (1 - pl) * (-s - a) / (b * b)
        dd_da = -(dw_da + dl_da)
        dd_db = -(dw_db + dl_db)
        ga = -(w * dw_da / max(pw, 1e-12) + d * dd_da / pd + l * dl_da / max(pl, 1e-12))
        gb = -(w * dw_db / max(pw, 1e-12) + d * dd_db / pd + l * dl_db / max(pl, 1e-12))
        basis = (1.0, t, t * t)
        for k in range(3):
            grad[k] += 100.0 * ga * basis[k]
            grad[3 + k] += 100.0 * gb * basis[k]
    return total / count, [g / count for g in grad]


def solve(matrix, vector):
    """Gaussian elimination with partial pivoting."""
    n = len(vector)
    rows = [list(matrix[i]) + [vector[i]] for i in range(n)]
    for col in range(n):
        pivot = max(range(col, n), key=lambda r: abs(rows[r][col]))
        rows[col], rows[pivot] = rows[pivot], rows[col]
        for r in range(n):
            if r != col:
                factor = rows[r][col] / rows[col][col]
                for c in range(col, n + 1):
                    rows[r][c] -= factor * rows[col][c]
    return [rows[i][n] / rows[i][i] for i in range(n)]


def main():
    engine, data = sys.argv[1], sys.argv[2]
    rows = read_data(data)
    scores = score_positions(engine, rows)
    bins = {}
    outcomes = [0, 0, 0]
    for (fen, result), white_score in zip(rows, scores):
        white_to_move = fen.split()[1] == "w"
        s = white_score if white_to_move else -white_score
        r = result if white_to_move else 1.0 - result
        s = max(-SCORE_CAP, min(SCORE_CAP, SCORE_BIN * round(s / SCORE_BIN)))
        key = (material(fen), s)
        cell = bins.setdefault(key, [0, 0, 0])
        index = 0 if r == 1.0 else (1 if r == 0.5 else 2)
        cell[index] += 1
        outcomes[index] += 1
    print("positions %d, bins %d, side to move wins %d draws %d loses %d" % (len(rows), len(bins), *outcomes))

    # Newton's method with the Hessian from differences of the gradient,
    # halving a step that does not lower the loss.
    params = [1.0, 0.0, 0.0, 1.0, 0.0, 0.0]
    loss, grad = log_loss_and_gradient(params, bins)
    for step in range(1, 31):
        h = 1e-4
        hessian = []
        for k in range(6):
            shifted = list(params)
            shifted[k] += h
            _, g = log_loss_and_gradient(shifted, bins)
            hessian.append([(g[j] - grad[j]) / h for j in range(6)])
        hessian = [[0.5 * (hessian[i][j] + hessian[j][i]) for j in range(6)] for i in range(6)]
        delta = solve(hessian, [-g for g in grad])
        scale = 1.0
        while scale > 1e-4:
            trial = [p + scale * d for p, d in zip(params, delta)]
            try:
                trial_loss, trial_grad = log_loss_and_gradient(trial, bins)
            except (ValueError, OverflowError, ZeroDivisionError):
                trial_loss = float("inf")
            if trial_loss < loss:
                break
            scale *= 0.5
        else:
            break
        improvement = loss - trial_loss
        params, loss, grad = trial, trial_loss, trial_grad
        print("step %d log loss %.6f params %s" % (step, loss, " ".join("%.4f" % p for p in params)), flush=True)
        if improvement < 1e-9:
            break
    loss, _ = log_loss_and_gradient(params, bins)

    # The baseline: the same W/D/L rates for every position.
    n = sum(outcomes)
    base = -sum(c * math.log(c / n) for c in outcomes if c) / n
    print("log loss %.5f (constant rates %.5f)" % (loss, base))
    print("a = %.2f + %.2f t + %.2f t^2 cp; b = %.2f + %.2f t + %.2f t^2 cp" % tuple(100 * p for p in params))
    for m in (10, 30, 50, 70):
        a, b = model(params, 0, m / 78.0)
        print("  material %d: a %.1f b %.1f" % (m, a, b))

    # Calibration: predicted against observed in score bands (all material).
    print("band          n   observed W/D/L      predicted W/D/L")
    for low, high in ((-1500, -400), (-400, -200), (-200, -100), (-100, -30), (-30, 30), (30, 100), (100, 200),
                      (200, 400), (400, 1501)):
        obs = [0, 0, 0]
        pred = [0.0, 0.0, 0.0]
        for (m, s), cell in bins.items():
            if low <= s < high:
                pw, pd, pl, _, _ = probabilities(params, s, m / 78.0)
                c = sum(cell)
                for k in range(3):
                    obs[k] += cell[k]
                pred[0] += c * pw
                pred[1] += c * pd
                pred[2] += c * pl
        c = sum(obs)
        if c:
            print("[%5d,%5d) %6d  %.3f %.3f %.3f   %.3f %.3f %.3f" %
                  (low, high, c, obs[0] / c, obs[1] / c, obs[2] / c, pred[0] / c, pred[1] / c, pred[2] / c))


if __name__ == "__main__":
    main()
