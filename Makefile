# Two commands do everything on a fresh Debian machine: `make run` and `make test`.
# Each installs what is missing first (scripts/setup), then builds into build/.

# A build's failure is the recipe's, even where its output is filtered.
SHELL := /bin/bash
.SHELLFLAGS := -o pipefail -c

BUILD   ?= build
JOBS    ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all setup build game run test bench windows windows-zip deb web web-run clean

all: build

setup:
	@scripts/setup $(SETUP_GROUPS)

# The first build takes minutes: it says so, once.
$(BUILD)/CMakeCache.txt:
	@echo "build: building into $(BUILD)/ for the first time, $(JOBS) at a time"
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

build: setup $(BUILD)/CMakeCache.txt
	@cmake --build $(BUILD) -j $(JOBS) -- --no-print-directory | { grep -vE '^\[ *[0-9]+%\]|^-- |Consolidate compiler|^Scanning' || true; }
	@test -x $(BUILD)/plomek

# Only the game and its pictures: a player need not wait for the tests to build.
game: setup $(BUILD)/CMakeCache.txt
	@cmake --build $(BUILD) -j $(JOBS) --target plomek -- --no-print-directory | { grep -vE '^\[ *[0-9]+%\]|^-- |Consolidate compiler|^Scanning' || true; }
	@test -x $(BUILD)/plomek

# Options go to the game as they are: make run ARGS=--windowed
run: game
	@echo "run: starting $(strip $(BUILD)/plomek $(ARGS)) (Esc ends it)"
	@cd $(BUILD)/data && exec ../plomek $(ARGS)

# One line per test program and a total while all pass; the whole output of any test that fails.
test: SETUP_GROUPS = test
test: build
	@scripts/run-tests $(BUILD) $(JOBS)

bench: build
	@for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

clean:
	rm -rf $(BUILD) build-*

# The same game for Windows, from src/ alone, against the real headers (mingw-w64).
windows: build
	@scripts/setup windows
	@test -f build-win/CMakeCache.txt || cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
	    -DCMAKE_BUILD_TYPE=Release -DPLOMEK_ICON_DIR=$(abspath $(BUILD)/data) >/dev/null
	@cmake --build build-win -j $(JOBS) -- --no-print-directory | { grep -vE '^\[ *[0-9]+%\]' || true; }
	@mkdir -p build-win/data && cp $(BUILD)/data/*.bmp $(BUILD)/data/*.wav build-win/data/
	@echo "build-win/plomek.exe is ready; run it from build-win/data"

# What a Windows player downloads: build-win/plomek-<version>-win64.zip, one folder holding
# plomek.exe, its pictures and sounds, README.txt and LICENSE.txt (with Windows' line ends).
windows-zip: windows
	@v=$$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-win/CMakeCache.txt); d=plomek-$$v-win64; \
	rm -rf build-win/zip build-win/$$d.zip && mkdir -p build-win/zip/$$d && \
	cp build-win/plomek.exe build-win/data/*.bmp build-win/zip/$$d/ && \
	for f in build-win/data/*.wav; do [ ! -e "$$f" ] || cp "$$f" build-win/zip/$$d/; done && \
	sed 's/$$/\r/' packaging/windows/README.txt >build-win/zip/$$d/README.txt && \
	sed 's/$$/\r/' LICENSE >build-win/zip/$$d/LICENSE.txt && \
	(cd build-win/zip && cmake -E tar cf ../$$d.zip --format=zip $$d) && \
	echo "build-win/$$d.zip is ready"

# A Debian package of the game, build-deb/plomek_<version>_amd64.deb (scripts/smoke-deb checks it),
# built as Debian builds its packages: dpkg-buildflags' flags with all of its hardening (fortified
# functions, stack protector, read-only relocations bound at start, PIE), and no tests.
DEB_BUILDFLAGS = DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get
deb: SETUP_GROUPS = deb
deb: setup
	@test -f build-deb/CMakeCache.txt || cmake -S . -B build-deb -DCMAKE_BUILD_TYPE=None -DPLOMEK_TESTS=OFF \
	    -DCMAKE_CXX_FLAGS="$$($(DEB_BUILDFLAGS) CPPFLAGS) $$($(DEB_BUILDFLAGS) CXXFLAGS)" \
	    -DCMAKE_EXE_LINKER_FLAGS="$$($(DEB_BUILDFLAGS) LDFLAGS)" -DCMAKE_POSITION_INDEPENDENT_CODE=ON >/dev/null
	@cmake --build build-deb -j $(JOBS) -- --no-print-directory 2>&1 | { grep -vE '^\[ *[0-9]+%\]|^-- |Consolidate compiler|^Scanning' || true; }
	@cd build-deb && cpack -G DEB 2>&1 | { grep -E 'package: |[Ee]rror|[Ww]arning' || true; }
	@ls build-deb/plomek_*_amd64.deb >/dev/null

# The same game in a web page, built with emscripten into build-web/ (index.html and what it loads).
# Emscripten's JavaScript optimiser finds Debian's acorn through NODE_PATH.
web:
	@scripts/setup web
	@test -f build-web/CMakeCache.txt || NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B build-web \
	    -DCMAKE_BUILD_TYPE=Release 2>&1 >/dev/null | { grep -v '^configure: ' >&2 || true; }
	@NODE_PATH=/usr/share/nodejs cmake --build build-web -j $(JOBS) -- --no-print-directory 2>&1 | \
	    { grep -vE '^\[ *[0-9]+%\]|^-- |Consolidate compiler|^Scanning|^Remember to build the main file with' || true; }
	@test -f build-web/plomek.wasm && test -f build-web/plomek-sounds.wasm
	@echo "build-web/index.html is ready; make web-run serves it"

# Serves build-web/ on this machine only, on port 8631 (PORT=<n> for another; the browser keeps
# the scores per address): the address once, no line per request.
PORT ?= 8631
web-run: web
	@exec python3 scripts/web-serve.py build-web --port $(PORT)
