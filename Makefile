# Two entry points: `make run` (the program against the built-in simulated
# radio) and `make test` (every suite, sanitizers on); `make bench` (the
# benchmarks at bus speed), `make install`,
# `make package` (a .deb) and `make format` besides.
BUILD      ?= build
TESTBUILD  ?= build-test
HOME_DIR   ?= $(BUILD)/home
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
# Tests at once: at least 8, as the terminal tests spend their time waiting
# on the 952-baud bus rather than on a processor.
TEST_JOBS  ?= $(shell [ $(JOBS) -gt 8 ] && echo $(JOBS) || echo 8)
PREFIX     ?= /usr/local
DESTDIR    ?=

.PHONY: all run test bench deps test-deps clean build install package format format-check

all: build

# Running needs only the compiler, CMake, Ninja, ncurses and the libraries of
# texts, rosters and records; the tests bring the rest.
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
	cd $(TESTBUILD) && ctest --output-on-failure -j $(TEST_JOBS)

# The benchmarks of the radio link at bus speed, on the test build: the read and the
# programming over a pseudo-terminal, the pass of the differing blocks, a bench on two ports
# against one and on four against one (about 11 minutes of the real clock; not part of
# `make test`).
bench: test-deps
	cmake -S . -B $(TESTBUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKVR_SANITIZE=ON -DKVR_WERROR=ON
	cmake --build $(TESTBUILD) -j $(JOBS)
	@# A case that fails says ERROR OCCURRED (the programs themselves end with 0).
	@for b in diff_write_bench xfer_read_bench fleet_bench four_ports_bench; do \
	  $(TESTBUILD)/bench/$$b 2>&1 | tee $(TESTBUILD)/bench/$$b.out; \
	  ! grep -q "ERROR OCCURRED" $(TESTBUILD)/bench/$$b.out || exit 1; \
	done

# The programs in $(DESTDIR)$(PREFIX)/bin, their data in share/kvr350, the
# manual pages, the bash, zsh and fish completions and the desktop entry.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# A Debian package of the programs (installed under /usr), in $(BUILD).
package: build
	@scripts/install-deps.sh package
	cd $(BUILD) && cpack -G DEB

# The sources in the layout of .clang-format; format-check only tells.
format:
	@scripts/check-format.sh --fix

format-check:
	@scripts/check-format.sh

clean:
	rm -rf $(BUILD) $(TESTBUILD)
