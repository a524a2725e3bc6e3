# Front door for a fresh checkout: `make demo` builds the converter and
# converts the demo song, `make test` builds everything and runs the quick
# tests, `make test-slow` the slow tier (tests labelled slow: sweeps that take
# minutes). All of them install the Debian packages they need first.

BUILD_DIR ?= build

# cmake --build runs make again underneath; keep its output free of directory noise.
MAKEFLAGS += --no-print-directory
JOBS ?= 2
CTEST_FLAGS ?=

ENSURE_PACKAGES := bash .ci/ensure-packages
# pkg-config finds libfluidsynth, with which rzkdump renders WAV files with
# the SoundFont of fluid-soundfont-gm.
BUILD_PACKAGES := cmake g++ make pkg-config libfluidsynth-dev fluid-soundfont-gm
TEST_PACKAGES := $(BUILD_PACKAGES) libgtest-dev python3

BUILD_ABS := $(abspath $(BUILD_DIR))
DEMO_DIR := $(BUILD_ABS)/demo
RZKDUMP_SOURCE := tools/rzkdump/CMakeLists.txt

.PHONY: demo test test-slow clean
# The targets share one build directory: run them one after the other.
.NOTPARALLEL:

# The demo runs in a folder of its own under the build directory, so the
# source tree gets no generated files.
demo:
	@$(ENSURE_PACKAGES) $(BUILD_PACKAGES)
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DOSTREL_TESTS=OFF
	cmake --build $(BUILD_DIR) --target ostrel -j $(JOBS)
	rm -rf $(DEMO_DIR)
	mkdir -p $(DEMO_DIR)
	cp examples/demo.mid examples/rzk.cfg $(DEMO_DIR)/
	cd $(DEMO_DIR) && $(BUILD_ABS)/src/ostrel demo.mid
	@echo "The converted song is $(DEMO_DIR)/demo.fm"
	@if [ -f $(RZKDUMP_SOURCE) ]; then \
	  cmake --build $(BUILD_DIR) --target rzkdump -j $(JOBS) && \
	  echo "Its first lines, as rzkdump lists them:" && \
	  $(BUILD_ABS)/tools/rzkdump/rzkdump $(DEMO_DIR)/demo.fm | head -n 40; \
	fi

test: test-build
	cd $(BUILD_DIR) && ctest --output-on-failure --no-tests=error -LE slow $(CTEST_FLAGS)

test-slow: test-build
	cd $(BUILD_DIR) && ctest --output-on-failure --no-tests=error -L slow $(CTEST_FLAGS)

.PHONY: test-build
test-build:
	@$(ENSURE_PACKAGES) $(TEST_PACKAGES)
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DOSTREL_TESTS=ON -DOSTREL_WERROR=ON
	cmake --build $(BUILD_DIR) -j $(JOBS)

clean:
	rm -rf $(BUILD_DIR)
