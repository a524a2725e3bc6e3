# Front door for a fresh checkout: `make demo` builds the converter and
# converts the demo song, `make test` builds everything and runs the tests.
# Both install the Debian packages they need first.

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
RZKDUMP := $(BUILD_ABS)/tools/rzkdump/rzkdump

.PHONY: demo test clean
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
	@if [ -f $(RZKDUMP_SOURCE) ]; then cmake --build $(BUILD_DIR) --target rzkdump -j $(JOBS); fi
	@echo
	@echo "The converted song is $(DEMO_DIR)/demo.fm"
	@if [ -f $(RZKDUMP_SOURCE) ]; then \
	  echo "To try next, in $(DEMO_DIR):"; \
	  echo "  $(RZKDUMP) demo.fm | less                  # the file, item by item"; \
	  echo "  $(RZKDUMP) --wav demo.wav demo.fm          # hear it as the driver will play it"; \
	  echo "  $(RZKDUMP) --compare demo.mid demo.fm      # where it plays other than written"; \
	fi

test:
	@$(ENSURE_PACKAGES) $(TEST_PACKAGES)
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DOSTREL_TESTS=ON -DOSTREL_WERROR=ON
	cmake --build $(BUILD_DIR) -j $(JOBS)
	cd $(BUILD_DIR) && ctest --output-on-failure --no-tests=error $(CTEST_FLAGS)

clean:
	rm -rf $(BUILD_DIR)
