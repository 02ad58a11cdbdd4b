#!/bin/sh
# Starts the engine with a parameter file in force (by default the tuned one
# beside this script) for GUIs and match managers that only send the options
# an engine advertises: the file is loaded, then the level is selected again
# so that the tables built from the weights are rebuilt, before the first
# command of the GUI is read. The engine is build/quillmare of this checkout,
# or the one named by QUILLMARE. The path must not contain spaces.
dir=$(cd "$(dirname "$0")" && pwd)
engine=${QUILLMARE:-$dir/../build/quillmare}
params=${1:-$dir/tuned.txt}
{ printf 'setoption name paramfile value %s\nsetoption name klevel value 2\n' "$params"; exec cat; } | exec "$engine"
