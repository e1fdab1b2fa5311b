# Front door: make demo | make test | make bench | make fuzz
# Two variants of the sources: i686, the product, in $(BUILD_DIR); x86_64, for the tests
# only, in $(BUILD_DIR)-x86_64 (see tools/variants.sh).
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
TESTS ?=
VARIANTS ?=
export JOBS TESTS VARIANTS

DIR_i686 := $(BUILD_DIR)
DIR_x86_64 := $(BUILD_DIR)-x86_64

.PHONY: all setup configure build test demo bench fuzz clean

all: build

setup:
	@tools/setup-deps.sh

# configure-VARIANT and build-VARIANT for each variant.
define variant_rules
.PHONY: configure-$(1) build-$(1)
configure-$(1): setup
	@cmake -S . -B $$(DIR_$(1)) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-$(1).cmake \
	    -DCMAKE_BUILD_TYPE=Release >$$(DIR_$(1)).configure.log 2>&1 || \
	    { cat $$(DIR_$(1)).configure.log; exit 1; }
build-$(1): configure-$(1)
	@cmake --build $$(DIR_$(1)) -j $(JOBS) -- --no-print-directory
endef
$(foreach v,i686 x86_64,$(eval $(call variant_rules,$(v))))

configure: configure-i686 configure-x86_64

build: build-i686 build-x86_64

# The i686 file check everywhere, the x86_64 suite everywhere, the i686 suite where
# this machine runs 32-bit programs.
test: build
	@tools/run-tests $(BUILD_DIR)

# The i686 build where this machine runs it, else the x86_64 one; built quietly.
demo: setup
	@tools/run-variant $(BUILD_DIR) demo

bench: setup
	@tools/run-variant $(BUILD_DIR) bench

fuzz: setup
	@tools/fuzz.sh

clean:
	rm -rf $(foreach v,i686 x86_64,$(DIR_$(v)) $(DIR_$(v)).configure.log $(DIR_$(v)).build.log)
