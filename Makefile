# Set-up and everyday commands. Every target configures what it needs itself.
JOBS ?= $(shell n=$$(nproc 2>/dev/null || echo 2); [ $$n -gt 4 ] && n=4; echo $$n)
FUZZ_SECONDS ?= 30

BUILD      := build
BUILD_SAN  := build-san
BUILD_TSAN := build-tsan
BUILD_FUZZ := build-fuzz

.PHONY: all build run test test-slow test-san tsan bench fuzz clean

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# Build and start the engine; it speaks UCI on standard input and output.
run: build
	./$(BUILD)/quillmare

# The default suite, once in a normal build and once under ASan + UBSan.
test: build test-san
	cd $(BUILD) && ctest --output-on-failure -LE slow

$(BUILD_SAN)/CMakeCache.txt:
	cmake -S . -B $(BUILD_SAN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMARE_SANITIZE=ON -DQUILLMARE_BENCH=OFF

test-san: $(BUILD_SAN)/CMakeCache.txt
	cmake --build $(BUILD_SAN) -j $(JOBS)
	cd $(BUILD_SAN) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -LE slow

# Heavy suites: deep perft, whole EPD files, the soak run.
test-slow: build
	cd $(BUILD) && ctest --output-on-failure -L slow

$(BUILD_TSAN)/CMakeCache.txt:
	cmake -S . -B $(BUILD_TSAN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMARE_TSAN=ON -DQUILLMARE_BENCH=OFF

# The worker-pool tests under ThreadSanitizer.
tsan: $(BUILD_TSAN)/CMakeCache.txt
	cmake --build $(BUILD_TSAN) -j $(JOBS)
	cd $(BUILD_TSAN) && TSAN_OPTIONS=halt_on_error=1 ./quillmare_tests --gtest_filter='*Worker*:*Thread*:*Driver*'

bench: build
	./$(BUILD)/quillmare_bench

clean:
	rm -rf $(BUILD) $(BUILD_SAN) $(BUILD_TSAN) $(BUILD_FUZZ)
