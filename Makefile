# Front door: make demo | make test | make bench | make fuzz
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
TESTS ?=

.PHONY: all setup configure build test demo bench fuzz clean

all: build

setup:
	@tools/setup-deps.sh

configure: setup
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
	    -DCMAKE_BUILD_TYPE=Release >$(BUILD_DIR).configure.log 2>&1 || \
	    { cat $(BUILD_DIR).configure.log; exit 1; }

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	@tools/with-display $(BUILD_DIR) ctest --test-dir $(BUILD_DIR) --output-on-failure \
	    -j $(JOBS) $(if $(TESTS),-R '$(TESTS)')

# The demo builds quietly: its summary is what it shows.
demo: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) >$(BUILD_DIR).build.log 2>&1 || \
	    { cat $(BUILD_DIR).build.log; exit 1; }
	@tools/with-display $(BUILD_DIR) tools/demo $(BUILD_DIR)

bench: build
	@tools/with-display $(BUILD_DIR) python3 tools/bench.py $(BUILD_DIR)

fuzz: setup
	@tools/fuzz.sh

clean:
	rm -rf $(BUILD_DIR) $(BUILD_DIR).configure.log $(BUILD_DIR).build.log
