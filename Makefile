# Front door. Every target first installs missing Debian packages.
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
BENCH_BUILD ?= build-bench
PACKAGE_BUILD ?= build-package
PREFIX ?= /usr/local
ARGS ?=

.PHONY: all deps build run test test-asan bench content install package clean fuzz

all: build

deps:
	@bash scripts/deps.sh

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# Only the program: the test programs are built by `make test`.
run: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) --target fabula -j $(JOBS)
	./$(BUILD)/fabula $(ARGS)

test: build
	cd $(BUILD) && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ctest --output-on-failure -j $(JOBS)

test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DFABULA_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DFABULA_BENCH=ON -DFABULA_TESTS=OFF
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	bash bench/run.sh $(BENCH_BUILD)

# The program, its resources, desktop entry, icons and AppStream data under PREFIX
# (DESTDIR=DIR stages them there instead).
install: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) --target fabula -j $(JOBS)
	cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package, from a Release build of the program alone, into $(PACKAGE_BUILD)/.
package: deps
	cmake -S . -B $(PACKAGE_BUILD) -DCMAKE_BUILD_TYPE=Release -DFABULA_TESTS=OFF
	cmake --build $(PACKAGE_BUILD) --target fabula -j $(JOBS)
	cd $(PACKAGE_BUILD) && cpack -G DEB

# Every libFuzzer target (clang, ASan + UBSan, no recovery) for FUZZ_SECONDS each, then a table
# of executions and findings; FUZZ_JOBS targets run at once.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= 4
fuzz:
	@bash scripts/deps.sh fuzz
	cmake -S fuzz -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DFABULA_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	FUZZ_JOBS=$(FUZZ_JOBS) bash fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

content:
	@bash scripts/deps.sh content
	bash tools/content/make_content.sh

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(BENCH_BUILD)
