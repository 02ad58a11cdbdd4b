# Set-up and everyday commands. Every target configures what it needs itself.
JOBS ?= $(shell n=$$(nproc 2>/dev/null || echo 2); [ $$n -gt 4 ] && n=4; echo $$n)
FUZZ_SECONDS ?= 30

BUILD      := build
# The instrumented engine whose `bench` run trains the profile-guided build;
# PGO=0 builds $(BUILD) without it.
BUILD_TRAIN := build-train
PROFILE_DIR := $(abspath $(BUILD))/profile
PGO ?= 1
# `make EXE=path` (OpenBench's way): the engine alone, built with $(CXX) in a
# build folder of that compiler's own, then copied to `path`.
BUILD_EXE  := build-exe-$(subst /,_,$(CXX))
BUILD_SAN  := build-san
BUILD_TSAN := build-tsan
BUILD_FUZZ := build-fuzz

.PHONY: all build exe run test test-slow test-san tsan bench fuzz clean

ifeq ($(EXE),)
all: build
else
all: exe
endif

# The training run: an instrumented engine plays `bench`, which records how
# its code runs. Done again whenever a source changes.
TRAIN_SOURCES := $(shell find src tools -name '*.cpp' -o -name '*.h' -o -name '*.inc') CMakeLists.txt
$(PROFILE_DIR)/trained: $(TRAIN_SOURCES)
	cmake -S . -B $(BUILD_TRAIN) -DCMAKE_BUILD_TYPE=Release -DQUILLMARE_TESTS=OFF -DQUILLMARE_BENCH=OFF \
	  -DQUILLMARE_WEB=OFF -DQUILLMARE_PROFILE=generate -DQUILLMARE_PROFILE_DIR=$(PROFILE_DIR)
	cmake --build $(BUILD_TRAIN) -j $(JOBS) --target quillmare
	rm -rf $(PROFILE_DIR) && mkdir -p $(PROFILE_DIR)
	./$(BUILD_TRAIN)/quillmare bench >/dev/null
	touch $@

ifeq ($(PGO),0)
build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DQUILLMARE_PROFILE=
	cmake --build $(BUILD) -j $(JOBS)
else
build: $(PROFILE_DIR)/trained
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DQUILLMARE_PROFILE=use -DQUILLMARE_PROFILE_DIR=$(PROFILE_DIR)
	cmake --build $(BUILD) -j $(JOBS)
endif

# The engine alone at $(EXE), without the tests and the bench program, so that
# a machine with only a compiler and CMake can build it.
exe:
	@test -n "$(EXE)" || { echo "make exe needs EXE=path"; exit 2; }
	cmake -S . -B $(BUILD_EXE) -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=$(CXX) \
	  -DQUILLMARE_TESTS=OFF -DQUILLMARE_BENCH=OFF
	cmake --build $(BUILD_EXE) -j $(JOBS) --target quillmare
	cp $(BUILD_EXE)/quillmare $(EXE)

# Build and start the engine; it speaks UCI on standard input and output.
run: build
	./$(BUILD)/quillmare

# The default suite, once in a normal build and once under ASan + UBSan.
test: build test-san
	cd $(BUILD) && ctest --output-on-failure -LE slow -j $(JOBS)

$(BUILD_SAN)/CMakeCache.txt:
	cmake -S . -B $(BUILD_SAN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMARE_SANITIZE=ON -DQUILLMARE_BENCH=OFF

test-san: $(BUILD_SAN)/CMakeCache.txt
	cmake --build $(BUILD_SAN) -j $(JOBS)
	cd $(BUILD_SAN) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -LE slow -j $(JOBS)

# Heavy suites: deep perft, whole EPD files, the soak run.
test-slow: build
	cd $(BUILD) && ctest --output-on-failure -L slow -j $(JOBS)

$(BUILD_TSAN)/CMakeCache.txt:
	cmake -S . -B $(BUILD_TSAN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMARE_TSAN=ON -DQUILLMARE_BENCH=OFF -DQUILLMARE_WEB=OFF

# The worker-pool, input-reader, quit and stop, driver, tree-snapshot, strong-thread and shared-table
# tests under ThreadSanitizer (the engine they start over pipes is the ThreadSanitizer build too; the
# view's server is left out: Debian's HTTP library is not built for it).
tsan: $(BUILD_TSAN)/CMakeCache.txt
	cmake --build $(BUILD_TSAN) -j $(JOBS)
	cd $(BUILD_TSAN) && TSAN_OPTIONS=halt_on_error=1 ./quillmare_tests --gtest_filter='*Worker*:*Thread*:*Driver*:Quit.*:Stop.*:Progress.*:*Snapshot*:OutputSink.*:*StrongTable*-*Slow*:ViewServer.*'

bench: build
	./$(BUILD)/quillmare_bench

clean:
	rm -rf $(BUILD) $(BUILD_TRAIN) $(BUILD_SAN) $(BUILD_TSAN) $(BUILD_FUZZ) build-exe-*

$(BUILD_FUZZ)/CMakeCache.txt:
	CXX=clang++ cmake -S . -B $(BUILD_FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMARE_FUZZ=ON -DQUILLMARE_BENCH=OFF

# Every fuzz target for FUZZ_SECONDS each, starting from its seed corpus in fuzz/corpus/<name>.
# New corpus entries go to build-fuzz/corpus/<name>, findings to build-fuzz/findings/.
fuzz: $(BUILD_FUZZ)/CMakeCache.txt
	cmake --build $(BUILD_FUZZ) -j $(JOBS)
	@status=0; for f in $(BUILD_FUZZ)/fuzz_*; do \
	  [ -x "$$f" ] || continue; name=$$(basename $$f); \
	  mkdir -p $(BUILD_FUZZ)/corpus/$$name $(BUILD_FUZZ)/findings $(BUILD_FUZZ)/scratch/$$name; \
	  echo "== $$name for $(FUZZ_SECONDS) s"; \
	  if (cd $(BUILD_FUZZ)/scratch/$$name && ASAN_OPTIONS=detect_leaks=1 ../../$$name \
	        -max_total_time=$(FUZZ_SECONDS) -timeout=60 -rss_limit_mb=4096 -print_final_stats=1 \
	        -artifact_prefix=../../findings/$$name- \
	        ../../corpus/$$name $(CURDIR)/fuzz/corpus/$$name > ../../$$name.log 2>&1); then \
	    grep -E 'stat::number_of_executed_units|Done [0-9]+ runs' $(BUILD_FUZZ)/$$name.log | tail -n 2; \
	  else \
	    tail -n 40 $(BUILD_FUZZ)/$$name.log; echo "== $$name FAILED"; status=1; \
	  fi; \
	done; exit $$status
