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
# the SoundFont of fluid-soundfont-gm (through rzkdump-wav, built beside it
# with the target rzkdump, where rzkdump is linked whole).
BUILD_PACKAGES := cmake g++ make pkg-config libfluidsynth-dev fluid-soundfont-gm
TEST_PACKAGES := $(BUILD_PACKAGES) libgtest-dev python3

BUILD_ABS := $(abspath $(BUILD_DIR))
DEMO_DIR := $(BUILD_ABS)/demo
RZKDUMP_SOURCE := tools/rzkdump/CMakeLists.txt
RZKDUMP := $(BUILD_ABS)/tools/rzkdump/rzkdump

.PHONY: demo test test-slow clean web web-build web-test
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
	rm -rf $(BUILD_DIR) $(WEB_BUILD_DIR)

# The page: the converter and rzkdump's libraries built with Debian's
# emscripten (its tools run on /usr/share/nodejs), the synthesizer from npm
# at the versions of web/package-lock.json, the SoundFont from Debian.
WEB_BUILD_DIR ?= build-web
WEB_PORT ?= 8080
WEB_PACKAGES := cmake make emscripten nodejs chromium timgm6mb-soundfont
WEB_NODE := $(WEB_BUILD_DIR)/node
EMSCRIPTEN_ENV := NODE_PATH=/usr/share/nodejs

web-build:
	@$(ENSURE_PACKAGES) $(WEB_PACKAGES)
	@mkdir -p $(WEB_NODE)
	@if ! cmp -s web/package-lock.json $(WEB_NODE)/package-lock.json || [ ! -d $(WEB_NODE)/node_modules ]; then \
	  cp web/package.json web/package-lock.json $(WEB_NODE)/ && \
	  (cd $(WEB_NODE) && npm ci --ignore-scripts --no-audit --no-fund); \
	fi
	$(EMSCRIPTEN_ENV) cmake -S . -B $(WEB_BUILD_DIR) -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten-web.cmake -DCMAKE_BUILD_TYPE=Release \
	  -DOSTREL_WERROR=ON
	$(EMSCRIPTEN_ENV) cmake --build $(WEB_BUILD_DIR) --target web_site -j $(JOBS)

# Serves the page's folder on 127.0.0.1 until stopped.
web: web-build
	node web/serve.mjs $(WEB_BUILD_DIR)/site $(WEB_PORT)

# The browser tests: the page in headless chromium against the native
# converter, on the demo song and the real-world set.
web-test: web-build
	@$(ENSURE_PACKAGES) $(TEST_PACKAGES)
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DOSTREL_TESTS=ON -DOSTREL_WERROR=ON
	cmake --build $(BUILD_DIR) --target ostrel rzkdump merge_to_format0 -j $(JOBS)
	cmake -DDEST=$(BUILD_ABS)/tests/realworld/openmsx -P tests/realworld/fetch_openmsx.cmake
	OSTREL_SITE=$(abspath $(WEB_BUILD_DIR))/site OSTREL_NODE_MODULES=$(abspath $(WEB_NODE))/node_modules \
	OSTREL_NATIVE=$(BUILD_ABS)/src/ostrel RZKDUMP_NATIVE=$(BUILD_ABS)/tools/rzkdump/rzkdump MERGE_TO_FORMAT0=$(BUILD_ABS)/tests/realworld/merge_to_format0 \
	REALWORLD_DIR=$(BUILD_ABS)/tests/realworld/openmsx/root \
	  node --test --test-concurrency=1 web/tests/page.test.mjs
