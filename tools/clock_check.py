#!/usr/bin/env python3
"""Does the engine hold a tiny clock? Times every answer as a GUI sees it.

    tools/clock_check.py ENGINE [--runs N] [--overhead MS] [--fen FEN ...] [EPD ...]

For each mode (exact, strong), each `go` form (`go wtime 5 btime 5`, `go
movetime 1`) and each position (the --fen ones, then every line of the EPD
files), one engine, kept open as a GUI keeps it, is given the position and,
N times (20 by default), the `go`; the time from writing `go` to reading the
`bestmove` line is measured on this side of the pipe. An answer is over the
clock when it takes longer than the clock (5 ms, 1 ms), or is no move. --overhead sets Move Overhead (the
engine's default when not given; at the default of 10 both clocks leave no
budget, at 0 they do).
Prints, for each mode and form, the count, the worst, the 99th percentile and
the median, and the worst positions; exits 1 when any answer was over.

On a shared machine the scheduler alone can hold a waking process back for
milliseconds; `chrt -f 5 tools/clock_check.py ...` runs the client and the
engine it starts ahead of the other work, so that what is measured is the
engine.
"""
import argparse
import os
import select
import subprocess
import sys
import time

FORMS = [("go wtime 5 btime 5", 5.0), ("go movetime 1", 1.0)]
MODES = ["exact", "strong"]


class Engine:
    def __init__(self, path):
        self.process = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE, bufsize=0)
        self.pending = b""

    def send(self, line):
        self.process.stdin.write((line + "\n").encode())

    def read_until(self, prefix, timeout=30.0):
        """The lines up to the one starting with `prefix` (included)."""
        lines = []
        deadline = time.monotonic() + timeout
        fd = self.process.stdout.fileno()
        while True:
            while b"\n" in self.pending:
                line, self.pending = self.pending.split(b"\n", 1)
                text = line.decode(errors="replace")
                lines.append(text)
                if text.startswith(prefix):
                    return lines
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([fd], [], [], left)[0]:
                raise RuntimeError("no %r within %.0f s" % (prefix, timeout))
            chunk = os.read(fd, 65536)
            if not chunk:
                raise RuntimeError("engine ended")
            self.pending += chunk

    def close(self):
        self.send("quit")
        self.process.wait(10)


def positions_of(fens, epds):
    found = [(fen, "given") for fen in fens]
    for path in epds:
        with open(path) as lines:
            for number, line in enumerate(lines, 1):
                fields = line.split()
                if len(fields) < 4 or line.startswith("#"):
                    continue
                found.append((" ".join(fields[:4]) + " 0 1", "%s:%d" % (os.path.basename(path), number)))
    return found


def measure(path, mode, go, positions, runs, overhead):
    engine = Engine(path)
    engine.send("uci")
    engine.read_until("uciok")
    engine.send("setoption name Mode value " + mode)
    if overhead is not None:
        engine.send("setoption name Move Overhead value %d" % overhead)
    times = []
    for fen, name in positions:
        engine.send("position fen " + fen)
        for _ in range(runs):
            engine.send("isready")
            engine.read_until("readyok")
            start = time.perf_counter()
            engine.send(go)
            lines = engine.read_until("bestmove")
            elapsed = (time.perf_counter() - start) * 1000.0
            move = lines[-1].split()[1] if len(lines[-1].split()) > 1 else ""
            times.append((elapsed, name, move))
    engine.close()
    return times


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("engine")
    parser.add_argument("epd", nargs="*")
    parser.add_argument("--fen", action="append", default=[])
    parser.add_argument("--runs", type=int, default=20)
    parser.add_argument("--overhead", type=int)
    arguments = parser.parse_intermixed_args()
    positions = positions_of(arguments.fen, arguments.epd)
    over = 0
    for mode in MODES:
        for go, clock in FORMS:
            times = measure(arguments.engine, mode, go, positions, arguments.runs, arguments.overhead)
            ranked = sorted(times, reverse=True)
            late = [t for t in times if t[0] > clock or t[2] in ("", "0000")]
            over += len(late)
            median = ranked[len(ranked) // 2][0]
            p99 = ranked[len(ranked) // 100][0]
            print("%-6s %-20s answers %5d  worst %6.2f ms  99%% %6.2f ms  median %6.2f ms  over %d" %
                  (mode, go, len(times), ranked[0][0], p99, median, len(late)))
            for elapsed, name, move in ranked[:3]:
                print("         %6.2f ms  %s  %s" % (elapsed, name, move))
    return 1 if over else 0


if __name__ == "__main__":
    sys.exit(main())
