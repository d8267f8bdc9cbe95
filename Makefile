# Two entry points: `make run` (the program against the built-in simulated
# radio) and `make test` (every suite, sanitizers on).
BUILD      ?= build
TESTBUILD  ?= build-test
HOME_DIR   ?= $(BUILD)/home
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all run test deps test-deps clean build

all: build

# Running needs only the compiler, CMake, Ninja and ncurses; the tests bring
# the rest.
deps:
	@scripts/install-deps.sh run

test-deps:
	@scripts/install-deps.sh test

build: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVR_TESTS=OFF -DKVR_BENCH=OFF >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@scripts/prepare-home.sh $(HOME_DIR)
	@$(BUILD)/kvr350 --home $(HOME_DIR) --sim $(RUN_ARGS)

test: test-deps
	cmake -S . -B $(TESTBUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKVR_SANITIZE=ON -DKVR_WERROR=ON
	cmake --build $(TESTBUILD) -j $(JOBS)
	cd $(TESTBUILD) && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD) $(TESTBUILD)
