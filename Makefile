# Two entry points: `make run` (the program against the built-in simulated
# radio) and `make test` (every suite, sanitizers on).
BUILD      ?= build
TESTBUILD  ?= build-test
HOME_DIR   ?= $(BUILD)/home
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all run test deps clean build

all: build

deps:
	@scripts/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVR_TESTS=OFF >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@scripts/prepare-home.sh $(HOME_DIR)
	@$(BUILD)/kvr350 --home $(HOME_DIR) --sim $(RUN_ARGS)

test: deps
	cmake -S . -B $(TESTBUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKVR_SANITIZE=ON
	cmake --build $(TESTBUILD) -j $(JOBS)
	cd $(TESTBUILD) && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD) $(TESTBUILD)
