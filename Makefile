# The front door: make demo, make check, and the further targets below.
# Each build directory is configured once, from its preset in CMakePresets.json; after that
# cmake --build reconfigures by itself when a CMake file changes.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
NEED = tools/need
BUILD_TOOLS = cmake=cmake g++=g++ make=make
GTEST = /usr/include/gtest/gtest.h=libgtest-dev
DOC_TOOLS = groff=groff-base mandoc=mandoc clang-format=clang-format

.PHONY: abi-baseline fuzz-api all help build demo check install uninstall check-install web check-web-unit check-web bench-web sizes package check-package check-windows dist-windows dos dist-dos check-dos faults-dos bench bench-dos profile-dos faults crashes fuzz check-sanitize check-side-by-side images examples format clean

all: build

# One line a target; tests/build/make_help.sh checks that every target is here.
help:
	@echo 'make help           this list'
	@echo 'make build          builds build/vordant (the default target)'
	@echo 'make demo           builds, then updates a copy of the example with /V and checks it'
	@echo 'make check          builds and runs every test of the program on this host'
	@echo 'make install        installs the program, its man page, docs and library below PREFIX'
	@echo '                    (now $(PREFIX)); DESTDIR=DIR stages them below DIR'
	@echo 'make uninstall      removes what make install installed'
	@echo 'make check-install  installs into a scratch DESTDIR, runs it there, and removes it'
	@echo 'make web            builds the page, build-web/index.html and build-web/vordant.js'
	@echo 'make check-web-unit runs the unit tests of the page'\''s listing, zip and map modules in node'
	@echo 'make check-web      the unit tests, then the page in Chromium and Firefox against the program'
	@echo 'make bench-web      times the page on the largest set file against the program, and its memory;'
	@echo '                    fails when a goal is missed; ROUNDS=0 measures the memory alone'
	@echo 'make sizes          prints the sizes of the programs, and the MS-DOS room left'
	@echo 'make package        makes the Debian package, build-release/vordant_*.deb'
	@echo 'make check-package  lints the package, installs it, runs it, removes it (as root)'
	@echo 'make dist-windows   makes the Windows zip, build-windows/vordant-*-windows.zip'
	@echo 'make check-windows  runs the tests under Wine, and install.bat from the zip'
	@echo 'make dos            builds the MS-DOS program, build-dos/VORDANT.EXE'
	@echo 'make dist-dos       makes the MS-DOS package, build-dos/VORDANT.ZIP'
	@echo 'make check-dos      runs the tests in DOSBox, and INSTALL.BAT from the package'
	@echo 'make faults         fails every host call in turn, kills and interrupts runs'
	@echo 'make faults-dos     the same for the MS-DOS program in DOSBox'
	@echo 'make crashes        replays every crash state of every change on each host'\''s file systems'
	@echo '                    (CRASHES_ARGS=--sample: a bounded sample, as .ci/run runs it)'
	@echo 'make check-sanitize runs the tests built with the address and UB sanitizers'
	@echo 'make check-side-by-side  two runs at once of the tests that meet places outside the tree'
	@echo 'make fuzz           fuzzes the set file reader (FUZZ_SECONDS, FUZZ_JOBS)'
	@echo 'make fuzz-api       fuzzes the C interface from a set file in memory on (likewise)'
	@echo 'make bench          times rewrites and checks against a plain copy'
	@echo 'make bench-dos      times the MS-DOS program in DOSBox at two clock speeds'
	@echo 'make profile-dos    counts the MS-DOS program instructions of one run'
	@echo 'make images         regenerates the stand-in manager images'
	@echo 'make examples       regenerates the example and the fuzz seeds'
	@echo 'make format         formats the sources with clang-format'
	@echo 'make abi-baseline   rewrites tests/api/libvordant.abi from the built library (an ABI change meant)'
	@echo 'make clean          removes every build directory'

build/CMakeCache.txt:
	@$(NEED) $(BUILD_TOOLS)
	cmake --preset default

build: build/CMakeCache.txt
	cmake --build build -j $(JOBS)

# Runs the program on a copy of the bundled example: an update with /V, then a check.
demo: build
	rm -rf build/demo && mkdir -p build/demo
	cp examples/TABULON.SET examples/TBN.DYN build/demo/
	@echo '$$ vordant TABULON.SET /V'
	@cd build/demo && ../vordant TABULON.SET /V; echo "exit status $$?"
	@echo '$$ vordant TABULON.SET /C /V'
	@cd build/demo && ../vordant TABULON.SET /C /V; echo "exit status $$?"

# The tests need GoogleTest, the man page's lint groff and mandoc, the format check clang-format,
# and strace, whose fault injector fails system calls; the library's tests abigail-tools, pkg-config
# and python3: installed when missing, then the build is configured again to find them.
LIBRARY_TOOLS = abidw=abigail-tools pkg-config=pkgconf python3=python3 cc=gcc
check: build/CMakeCache.txt
	@$(NEED) $(GTEST) $(DOC_TOOLS) $(LIBRARY_TOOLS) strace=strace
	cmake --preset default >/dev/null
	cmake --build build -j $(JOBS)
	ctest --test-dir build --output-on-failure -j $(JOBS)

# The ABI baseline that make check compares libvordant with: rewritten only for a change of the
# ABI that is meant (a new call; a changed one goes with a new SONAME).
abi-baseline: build
	@$(NEED) abidw=abigail-tools
	sh tests/api/abi_test.sh --write build/libvordant.so.1 tests/api/libvordant.abi .

# The program as it is installed, stripped, and its Debian package (build-release/vordant_*.deb).
build-release/CMakeCache.txt:
	@$(NEED) $(BUILD_TOOLS)
	cmake --preset release

# Installs as GNU packages do: below PREFIX, staged below DESTDIR when it is given. The files
# installed, DESTDIR included, go to build-release/installed.txt, which make uninstall reads.
PREFIX ?= /usr/local
DESTDIR ?=
install: build-release/CMakeCache.txt
	cmake --build build-release -j $(JOBS)
	DESTDIR='$(DESTDIR)' cmake --install build-release --prefix '$(PREFIX)' --strip
	awk -v d='$(DESTDIR)' 'NF { print d $$0 }' build-release/install_manifest.txt > build-release/installed.txt

uninstall:
	@test -f build-release/installed.txt || { echo "make install has not run here"; exit 1; }
	while IFS= read -r f; do rm -f "$$f"; done < build-release/installed.txt
	rm -f build-release/installed.txt

# make install into a scratch DESTDIR: the files where they belong, the program and its man
# page found there, the library through pkg-config; then make uninstall leaves no file behind.
check-install:
	@$(NEED) man=man-db pkg-config=pkgconf
	rm -rf build-release/stage
	$(MAKE) install DESTDIR=$(CURDIR)/build-release/stage PREFIX=/usr
	cd build-release/stage && find . -type f | sort
	for f in usr/bin/vordant usr/share/man/man1/vordant.1.gz usr/share/doc/vordant/README.md \
	  usr/share/doc/vordant/LICENSE usr/share/doc/vordant/doc/hosts.md \
	  usr/share/doc/vordant/examples/TABULON.SET \
	  usr/share/doc/vordant/examples/TBN.DYN usr/include/vordant.h usr/lib/libvordant.so.1 \
	  usr/lib/libvordant.a usr/lib/pkgconfig/vordant.pc; do test -f build-release/stage/$$f || { echo "missing: $$f"; exit 1; }; done
	build-release/stage/usr/bin/vordant --version
	PKG_CONFIG_SYSROOT_DIR=$(CURDIR)/build-release/stage PKG_CONFIG_LIBDIR=$(CURDIR)/build-release/stage/usr/lib/pkgconfig \
	  pkg-config --cflags --libs vordant
	MANPATH=$(CURDIR)/build-release/stage/usr/share/man man -w vordant
	$(MAKE) uninstall
	test -z "$$(find build-release/stage -type f)"
	rm -rf build-release/stage

package: build-release/CMakeCache.txt
	@$(NEED) dpkg-deb=dpkg
	cmake --build build-release -j $(JOBS)
	cd build-release && cpack -G DEB

# Lints the package made by make package (an error or a warning fails; each tag overridden in
# packaging/debian/lintian-overrides is shown with its reason), installs it, runs the installed
# program and finds its man page, and removes the package again. The installed package is the
# machine's, not this tree's: from its install to its removal the recipe holds PACKAGE_LOCK (flock,
# which the system lets go however the holder ends), so runs from two clones at once take turns;
# and each dpkg waits while another apt or dpkg holds the package system (tools/pkg_run).
PACKAGE_LOCK ?= /var/lock/vordant-package.lock
check-package: package
	@$(NEED) man=man-db lintian=lintian flock=util-linux
	lintian --fail-on error,warning --display-info build-release/vordant_*_amd64.deb
	@echo "lintian: no error and no warning; the overridden tags and their reasons:"
	@lintian --fail-on none --show-overrides build-release/vordant_*_amd64.deb 2>/dev/null | grep -v '^I:'
	@flock -n $(PACKAGE_LOCK) true || echo "$(PACKAGE_LOCK): another run has the package installed; waiting"
	flock -w 600 -E 75 $(PACKAGE_LOCK) sh -exc '\
	  tools/pkg_run dpkg -i build-release/vordant_*_amd64.deb; \
	  vordant --version; \
	  man -w vordant; \
	  tools/pkg_run dpkg -r vordant; \
	  hash -r; ! command -v vordant' || { s=$$?; [ $$s -ne 75 ] || echo "$(PACKAGE_LOCK): held by another run for 600 s"; exit $$s; }

# The Windows program and its tests, cross-built with mingw-w64 and run under Wine in a prefix of
# their own; then the batch file of the examples is run by Wine's cmd.exe (part of the suite).
WINE_DIR ?= /usr/lib/wine
WINE_ENV = WINEPREFIX=$(CURDIR)/build-windows/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
build-windows/CMakeCache.txt:
	@$(NEED) $(BUILD_TOOLS) x86_64-w64-mingw32-g++-posix=mingw-w64 $(WINE_DIR)/wine64=wine64 \
	  /usr/src/googletest/CMakeLists.txt=googletest
	cmake --preset windows

# vordant32.exe, for 32-bit Windows from XP on; it runs the suite of the 64-bit build, under 32-bit Wine.
build-windows32/CMakeCache.txt:
	@$(NEED) $(BUILD_TOOLS) i686-w64-mingw32-g++-win32=mingw-w64
	cmake --preset windows32

# The Windows zip, build-windows/vordant-VERSION-windows.zip: vordant.exe, vordant32.exe,
# install.bat, README.TXT and LICENSE.TXT in one folder, the texts in CR LF.
dist-windows: build-windows/CMakeCache.txt build-windows32/CMakeCache.txt
	@$(NEED) zip=zip
	cmake --preset windows >/dev/null
	cmake --build build-windows32 -j $(JOBS) --target vordant
	cmake --build build-windows -j $(JOBS) --target dist

# The suite runs twice, the second time against vordant32.exe; the test of the zip, which runs
# both programs from the unpacked folder, only the first time.
check-windows: dist-windows
	@$(NEED) --arch i386 $(WINE_DIR)/wine=wine32 unzip=unzip
	cmake --build build-windows -j $(JOBS)
	cmake --build build-windows32 -j $(JOBS) --target vordant vordant_faults
	$(WINE_ENV) $(WINE_DIR)/wine64 wineboot --init
	$(WINE_ENV) $(WINE_DIR)/wineserver -w
	$(WINE_ENV) ctest --test-dir build-windows --output-on-failure
	$(WINE_ENV) VORDANT_TEST_PROGRAM='Z:$(CURDIR)/build-windows32/vordant32.exe' \
	  VORDANT_TEST_FAULTS_PROGRAM='Z:$(CURDIR)/build-windows32/vordant_faults.exe' \
	  ctest --test-dir build-windows --output-on-failure -E '^windows_zip$$'
	rm -rf build-windows/demo && mkdir -p build-windows/demo
	cp examples/TABULON.SET examples/install.bat build-windows/demo/
	cd build-windows/demo && $(WINE_ENV) VORDANT='Z:$(CURDIR)/build-windows/vordant.exe' \
	  $(WINE_DIR)/wine64 cmd /c install.bat TABULON.SET /2.0; echo "cmd.exe ended with ERRORLEVEL $$?"
	cd build-windows/demo && $(WINE_ENV) VORDANT='Z:$(CURDIR)/build-windows32/vordant32.exe' \
	  $(WINE_DIR)/wine64 cmd /c install.bat TABULON.SET /C; echo "cmd.exe ended with ERRORLEVEL $$?"
	$(WINE_ENV) $(WINE_DIR)/wineserver -k || true

# The page: the program as a WebAssembly module (emscripten) inside the page's script. emscripten's
# tools load acorn from Debian's node modules.
WEB_TOOLS = em++=emscripten /usr/share/nodejs/acorn/package.json=node-acorn node=nodejs
WEB_ENV = NODE_PATH=/usr/share/nodejs
build-web/CMakeCache.txt:
	@$(NEED) $(BUILD_TOOLS) $(WEB_TOOLS)
	cmake --preset web

web: build-web/CMakeCache.txt
	$(WEB_ENV) cmake --build build-web -j $(JOBS) --target vordant
	@echo "the page: build-web/index.html, and its script build-web/vordant.js"
	@gzip -9c build-web/module/vordant-module.wasm | wc -c | xargs printf 'the module: %s bytes gzip-compressed\n'
	@gzip -9c build-web/vordant.js | wc -c | xargs printf 'the script, the module inside it: %s bytes gzip-compressed\n'

# The page's modules that touch no page (the listing, the zip writer), under node's test runner;
# no build and no browser.
WEB_UNIT_TESTS = tests/web/listing.test.mjs tests/web/zip.test.mjs tests/web/map.test.mjs
check-web-unit:
	@$(NEED) node=nodejs
	node --test $(WEB_UNIT_TESTS)

# The page in headless Chromium and in Firefox ESR (through WebDriver BiDi), driven by
# tests/web/check.mjs (puppeteer-core and axe-core, pinned in tests/web/package-lock.json,
# installed into build-web/check), against the native program; WEB_BROWSERS chooses the browsers.
# The browsers keep what they write outside their profiles (crash reports, recent files) below
# build-web/check too, not in the home directory that other runs share.
WEB_BROWSERS = chromium firefox
WEB_CHECK = check.mjs check_files.mjs check_view.mjs browsers.mjs bench.mjs bench_memory.mjs
BROWSER_HOME = XDG_CONFIG_HOME=$(CURDIR)/build-web/check/home/config XDG_CACHE_HOME=$(CURDIR)/build-web/check/home/cache \
  XDG_DATA_HOME=$(CURDIR)/build-web/check/home/data
check-web: check-web-unit web build
	@$(NEED) chromium=chromium firefox-esr=firefox-esr npm=npm unzip=unzip
	rm -rf build-web/check && mkdir -p build-web/check
	cp tests/web/package.json tests/web/package-lock.json $(addprefix tests/web/,$(WEB_CHECK)) build-web/check/
	cd build-web/check && npm ci --no-audit --no-fund --loglevel=error
	set -e; cd build-web/check; for b in $(WEB_BROWSERS); do \
	  start=$$(date +%s); \
	  BROWSER=$$b $(BROWSER_HOME) node check.mjs .. ../../build/vordant ../../build/mkset ../../examples ../../tests/fuzz/corpus .; \
	  echo "check-web in $$b: $$(( $$(date +%s) - start )) s"; \
	done
	@echo "screenshots of each state: build-web/check/screenshots/BROWSER/"

# The page on the largest set file against the native program, in each of WEB_BROWSERS: the
# opening, each action, the longest task on the page's thread, and the page's memory; it fails
# when a goal is missed. ROUNDS: the rounds of the times (5; 0 measures the memory alone).
ROUNDS = 5
bench-web: check-web
	cd build-web/check && WEB_BROWSERS='$(WEB_BROWSERS)' ROUNDS='$(ROUNDS)' $(BROWSER_HOME) node bench.mjs .. ../../build/vordant ../../build/mkset .

# The MS-DOS program, build-dos/VORDANT.EXE, from the same sources (cmake/msdos.cmake).
DOS_TOOLS = cmake=cmake clang++=clang ld.lld=lld \
  /usr/include/x86_64-linux-gnu/c++/12/32/bits/c++config.h=lib32stdc++-12-dev \
  /usr/include/x86_64-linux-gnu/gnu/stubs-32.h=libc6-dev-i386
build-dos/CMakeCache.txt:
	@$(NEED) $(DOS_TOOLS)
	cmake --preset dos

dos: build-dos/CMakeCache.txt
	cmake --build build-dos -j $(JOBS)

# The MS-DOS package, build-dos/VORDANT.ZIP, laid out as DOS package managers install it:
# APPINFO\VORDANT.LSM, BIN\VORDANT.EXE, and the manual, the licence and the examples in DOC\VORDANT.
dist-dos: dos
	@$(NEED) zip=zip
	cmake --build build-dos --target dist

# The end-to-end tables and examples/INSTALL.BAT against the MS-DOS program, each run in a fresh
# DOSBox; the test programs themselves are built for this machine.
build-dos-tests/CMakeCache.txt:
	@$(NEED) $(BUILD_TOOLS) $(GTEST) dosbox=dosbox
	cmake --preset dos-tests

check-dos: dist-dos build-dos-tests/CMakeCache.txt
	@$(NEED) dosbox=dosbox unzip=unzip
	cmake --build build-dos-tests -j $(JOBS) --target dos_tests
	ctest --test-dir build-dos-tests --output-on-failure -j $(JOBS)

# Every DOS call of the changing runs failed, and the program stopped after it, in DOSBox.
faults-dos: dos build-dos-tests/CMakeCache.txt
	@$(NEED) dosbox=dosbox
	cmake --build build-dos-tests -j $(JOBS) --target faults_dos
	build-dos-tests/tests/faults_dos

# The sizes of the release program and of every other program and archive built so far, then the
# room left in each segment of the two MS-DOS builds.
sizes: build-release/CMakeCache.txt build-dos/CMakeCache.txt
	cmake --build build-release -j $(JOBS) --target vordant
	cmake --build build-dos -j $(JOBS) --target vordant vordant_faults
	@tools/sizes

# Rewrites and checks of generated set files against copying their bytes durably.
bench: build
	@$(NEED) strace=strace
	cmake --build build -j $(JOBS) --target vordant_bench noop_static
	mkdir -p build/bench
	build/vordant_bench build/vordant build/mkset build/noop_static build/bench

# The MS-DOS program's rewrites and check in DOSBox at fixed cycles of 3000 and 20000, against a
# minimal copy and a program that does nothing, timed by our own TIMEIT.EXE in the same DOSBox.
bench-dos: dos build/CMakeCache.txt
	@$(NEED) dosbox=dosbox
	cmake --build build -j $(JOBS) --target vordant mkset vordant_bench_dos
	cmake --build build-dos -j $(JOBS) --target bench_dos_programs
	mkdir -p build-dos/bench
	build/vordant_bench_dos build-dos build/mkset build/vordant build-dos/bench

# Where the DOS program's instructions go, for one run on a set file made by mkset
# (PROFILE_SET: typical, small, large or largest), counted by DOSBox's debugger.
PROFILE_SET ?= typical
PROFILE_ARGS ?= MAIN.SET /2.0
profile-dos: dos build/CMakeCache.txt
	@$(NEED) dosbox-debug=dosbox-debug tmux=tmux python3=python3-minimal
	cmake --build build -j $(JOBS) --target mkset
	rm -rf build-dos/profile && mkdir -p build-dos/profile
	build/mkset $(PROFILE_SET) build-dos/profile/MAIN.SET
	cp build-dos/VORDANT.EXE build-dos/profile/
	tools/dos_profile build-dos/vordant build-dos/profile VORDANT.EXE $(PROFILE_ARGS)

# Every host call failing in turn, a kill and an interrupt after every host call, and runs at the
# same time. The harness is built with the tests, so it needs GoogleTest as make check does.
faults: build/CMakeCache.txt
	@$(NEED) $(GTEST) strace=strace
	cmake --preset default >/dev/null
	cmake --build build -j $(JOBS)
	build/tests/faults --strace=$$(command -v strace) --mkset=build/mkset

# Every change recorded through the fault seam of the native, the Windows (under Wine) and the
# MS-DOS (in DOSBox) test build, and every crash state that each host's file-system models allow
# at every point of it replayed and checked (doc/developing.md). CRASHES_ARGS=--sample bounds the
# states of each point to a small sample.
CRASHES_ARGS ?=
crashes: build/CMakeCache.txt build-windows/CMakeCache.txt build-dos/CMakeCache.txt
	@$(NEED) $(GTEST) dosbox=dosbox
	cmake --preset default >/dev/null
	cmake --build build -j $(JOBS) --target crashes
	cmake --build build-windows -j $(JOBS) --target vordant_faults
	cmake --build build-dos -j $(JOBS) --target vordant vordant_faults
	$(WINE_ENV) $(WINE_DIR)/wine64 wineboot --init
	$(WINE_ENV) $(WINE_DIR)/wineserver -w
	$(WINE_ENV) build/tests/crashes $(CRASHES_ARGS) --hosts=posix,windows,dos \
	  --windows='$(CURDIR)/build-windows/vordant_faults.exe' --wine='$(WINE_DIR)/wine64' --dos='$(CURDIR)/build-dos'
	$(WINE_ENV) $(WINE_DIR)/wineserver -k || true

# The whole test suite built with AddressSanitizer and UndefinedBehaviorSanitizer.
build-sanitize/CMakeCache.txt:
	@$(NEED) $(BUILD_TOOLS) $(GTEST)
	cmake --preset sanitize

check-sanitize: build-sanitize/CMakeCache.txt
	cmake --build build-sanitize -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir build-sanitize --output-on-failure -j $(JOBS)

# Two runs at the same moment, as from two clones on one machine: the fuzz replay natively and
# under Wine (in a prefix of each run's own, where make check-windows made one), the fault harness,
# the crash sample and, as root, the install of the package that make package made; both must pass
# (tests/build/side_by_side.sh).
check-side-by-side: build/CMakeCache.txt
	@$(NEED) $(GTEST)
	cmake --preset default >/dev/null
	cmake --build build -j $(JOBS) --target unit_tests faults crashes
	tests/build/side_by_side.sh $(CURDIR)

# libFuzzer on set files for FUZZ_SECONDS, from the seed corpus, with a dictionary of the format's
# boundary values; crashes go to build-fuzz/crashes.
# FUZZ_JOBS=N (N > 1) fuzzes in N processes with -fork=N: one parent holds the whole run to
# -max_total_time, merges what its children find into one corpus, and stops at the first crash
# with its report and its input in build-fuzz/crashes/, as one process does. (-jobs=N -workers=N
# holds each job to the time by itself, fuzzes on after a crash until every job ends, and writes
# a fuzz-N.log into the working directory.) The fork's parent reads the seeds through a merge that
# passes over an input that crashes and still ends with status 0, so the seeds run once in one
# process first (-runs=0), where a crash stops make.
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= 1
FUZZ_TARGET ?= fuzz_setfile
FUZZ_CORPUS ?= build-fuzz/corpus
FUZZ_ARGS = -max_len=8192 -dict=tests/fuzz/setfile.dict -artifact_prefix=build-fuzz/crashes/ \
  $(FUZZ_CORPUS) tests/fuzz/corpus
build-fuzz/CMakeCache.txt:
	@$(NEED) $(BUILD_TOOLS) clang++=clang \
	  '/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a=libclang-rt-dev'
	cmake --preset fuzz

# The fuzzing processes keep the files of their runs in a root of this run's own, VORDANT_FUZZ_DIR
# (in /dev/shm where there is one, as the rewrites sync every file), which the recipe removes.
fuzz: build-fuzz/CMakeCache.txt
	cmake --build build-fuzz -j $(JOBS) --target $(FUZZ_TARGET)
	mkdir -p $(FUZZ_CORPUS) build-fuzz/crashes
	root=$$(mktemp -d /dev/shm/vordant-fuzzing-XXXXXX 2>/dev/null || mktemp -d -t vordant-fuzzing-XXXXXX) && \
	trap 'rm -rf "$$root"' EXIT && trap 'exit 130' HUP INT TERM && \
	export VORDANT_FUZZ_DIR="$$root" && \
	if [ "$(FUZZ_JOBS)" -gt 1 ]; then \
	  build-fuzz/$(FUZZ_TARGET) -runs=0 $(FUZZ_ARGS) && \
	  build-fuzz/$(FUZZ_TARGET) -fork=$(FUZZ_JOBS) -max_total_time=$(FUZZ_SECONDS) $(FUZZ_ARGS); \
	else \
	  build-fuzz/$(FUZZ_TARGET) -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 $(FUZZ_ARGS); \
	fi

# The same for the C interface: each input a set file opened from memory, then every call.
fuzz-api:
	$(MAKE) fuzz FUZZ_TARGET=fuzz_api FUZZ_CORPUS=build-fuzz/corpus-api

# Regenerates the committed stand-in images and the example from their generators.
images: build
	build/make_images src/images/quildor.drv src/images/pelldor.drv

examples: build
	build/mkset example examples
	build/mkset corpus tests/fuzz/corpus

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build build-release build-sanitize build-fuzz build-windows build-windows32 build-dos build-dos-tests
