#!/usr/bin/env bash
# Plays Quillmare against another UCI engine in game pairs (each opening
# twice, colours swapped) through a match runner, fastchess or cutechess-cli,
# and leaves the runner's report on standard output and the games in a PGN
# file. Nothing here is needed to build or test the engine: the runner, the
# opponent and the openings are whatever the caller names.
set -euo pipefail

usage() {
  cat <<'EOF'
Usage: tools/match.sh [FLAGS] RUNNER OPPONENT OPENINGS [-- RUNNER-ARGUMENTS...]

  RUNNER     the match runner: a fastchess or cutechess-cli executable
  OPPONENT   the opponent engine's command (a UCI engine, e.g. /usr/games/stockfish)
  OPENINGS   the openings file (EPD, or PGN when its name ends in .pgn)

Flags:
  --engine PATH        the Quillmare binary (default: build/quillmare of this checkout)
  --tc TC              time control, runner syntax (default 10+0.1)
  --rounds N           game pairs (default 100)
  --concurrency N      games at once (default 1; keep it within your free cores)
  --option NAME=VALUE  a UCI option for Quillmare (repeat for more), e.g. Mode=strong
  --opponent-option NAME=VALUE
                       a UCI option for the opponent (repeat for more)
  --opponent-args ARGS arguments the opponent is started with (e.g. --uci for GNU Chess)
  --name NAME          Quillmare's name in the games (default quillmare)
  --opponent-name NAME the opponent's name (default: its file name)
  --pgn FILE           where the games go (default match.pgn)
  --help               this text

Everything after `--` is passed to the runner as it stands (fastchess:
-sprt elo0=0 elo1=10 alpha=0.05 beta=0.05, -variant fischerandom, ...).
EOF
}

here=$(cd "$(dirname "$0")" && pwd)
engine="$(cd "$here/.." && pwd)/build/quillmare"
tc="10+0.1"
rounds=100
concurrency=1
name="quillmare"
opponent_name=""
opponent_args=""
pgn="match.pgn"
engine_options=()
opponent_options=()

need_value() {
  if [ $# -lt 2 ]; then
    echo "tools/match.sh: $1 needs a value" >&2
    exit 2
  fi
}

positional=()
while [ $# -gt 0 ]; do
  case "$1" in
    --engine) need_value "$@"; engine=$2; shift 2 ;;
    --tc) need_value "$@"; tc=$2; shift 2 ;;
    --rounds) need_value "$@"; rounds=$2; shift 2 ;;
    --concurrency) need_value "$@"; concurrency=$2; shift 2 ;;
    --option) need_value "$@"; engine_options+=("$2"); shift 2 ;;
    --opponent-option) need_value "$@"; opponent_options+=("$2"); shift 2 ;;
    --opponent-args) need_value "$@"; opponent_args=$2; shift 2 ;;
    --name) need_value "$@"; name=$2; shift 2 ;;
    --opponent-name) need_value "$@"; opponent_name=$2; shift 2 ;;
    --pgn) need_value "$@"; pgn=$2; shift 2 ;;
    --help | -h) usage; exit 0 ;;
    --) shift; break ;;
    -*) echo "tools/match.sh: unknown flag $1" >&2; usage >&2; exit 2 ;;
    *) positional+=("$1"); shift ;;
  esac
done

if [ ${#positional[@]} -ne 3 ]; then
  usage >&2
  exit 2
fi
runner=${positional[0]}
opponent=${positional[1]}
openings=${positional[2]}
[ -n "$opponent_name" ] || opponent_name=$(basename "$opponent")

for number in "$rounds" "$concurrency"; do
  case "$number" in
    '' | *[!0-9]* | 0) echo "tools/match.sh: rounds and concurrency are whole numbers above 0" >&2; exit 2 ;;
  esac
done
command -v "$runner" >/dev/null 2>&1 || { echo "tools/match.sh: no runner at $runner" >&2; exit 2; }
[ -x "$engine" ] || { echo "tools/match.sh: no engine at $engine (make build first, or --engine PATH)" >&2; exit 2; }
command -v "$opponent" >/dev/null 2>&1 || { echo "tools/match.sh: no opponent at $opponent" >&2; exit 2; }
[ -r "$openings" ] || { echo "tools/match.sh: cannot read the openings $openings" >&2; exit 2; }

format=epd
case "$openings" in *.pgn) format=pgn ;; esac

# The two runners take the same engine and openings syntax; they differ in
# the protocol setting and in how the PGN file is named.
case "$(basename "$runner")" in
  cutechess*) each=(-each proto=uci "tc=$tc"); pgn_out=(-pgnout "$pgn") ;;
  *) each=(-each "tc=$tc"); pgn_out=(-pgnout "file=$pgn") ;;
esac

quillmare=(-engine "cmd=$engine" "name=$name")
for option in "${engine_options[@]}"; do quillmare+=("option.$option"); done
other=(-engine "cmd=$opponent" "name=$opponent_name")
[ -z "$opponent_args" ] || other+=("args=$opponent_args")
for option in "${opponent_options[@]}"; do other+=("option.$option"); done

exec "$runner" "${quillmare[@]}" "${other[@]}" "${each[@]}" \
  -rounds "$rounds" -games 2 -repeat -concurrency "$concurrency" \
  -openings "file=$openings" "format=$format" order=random \
  "${pgn_out[@]}" -recover "$@"
