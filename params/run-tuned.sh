#!/bin/sh
# Starts the engine with a parameter file in force (by default the tuned one
# beside this script) for GUIs and match managers that only send the options
# an engine advertises: the file is loaded, then the level is selected again
# so that the tables built from the weights are rebuilt, before the first
# command of the GUI is read. The engine is build/quillmare of this checkout,
# or the one named by QUILLMARE. The path must not contain spaces.
#
# The script becomes the engine (exec), so the GUI sees the engine's own
# process; a background copy feeds it the two lines and then the GUI's input
# through a pipe in the file system, and ends when the GUI closes its input.
dir=$(cd "$(dirname "$0")" && pwd)
engine=${QUILLMARE:-$dir/../build/quillmare}
params=${1:-$dir/tuned.txt}
fifo=$(mktemp -u "${TMPDIR:-/tmp}/quillmare-input-XXXXXX")
mkfifo "$fifo" || exit 1
# A background list reads /dev/null unless told otherwise: keep the GUI's input on 3.
exec 3<&0
{ printf 'setoption name paramfile value %s\nsetoption name klevel value 2\n' "$params"; exec cat <&3; } >"$fifo" &
exec <"$fifo" 3<&-
rm -f "$fifo"
exec "$engine"
