# The front door: make demo, make check, and the further targets below.
BUILD   ?= build
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
WERROR  ?= OFF
CMAKE_FLAGS ?=

.PHONY: all configure build demo check check-windows bench faults fuzz check-sanitize images examples format clean

all: build

configure:
	cmake -S . -B $(BUILD) -DVORDANT_WERROR=$(WERROR) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Runs the program on a copy of the bundled example: an update with /V, then a check.
demo: build
	rm -rf $(BUILD)/demo && mkdir -p $(BUILD)/demo
	cp examples/TABULON.SET examples/TBN.DYN $(BUILD)/demo/
	@echo '$$ vordant TABULON.SET /V'
	@cd $(BUILD)/demo && ../vordant TABULON.SET /V; echo "exit status $$?"
	@echo '$$ vordant TABULON.SET /C /V'
	@cd $(BUILD)/demo && ../vordant TABULON.SET /C /V; echo "exit status $$?"

check: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The Windows program and its tests, cross-built with mingw-w64 and run under Wine in a prefix of
# their own; then the batch file of the examples is run by Wine's cmd.exe (part of the suite).
WINE_DIR ?= /usr/lib/wine
WINE_ENV = WINEPREFIX=$(CURDIR)/build-windows/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
check-windows:
	@if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null || [ ! -x $(WINE_DIR)/wine64 ]; then \
	  echo "installing mingw-w64 and wine64"; apt-get update -q && \
	  DEBIAN_FRONTEND=noninteractive apt-get install -y -q mingw-w64 wine64; fi
	cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DVORDANT_WERROR=$(WERROR)
	cmake --build build-windows -j $(JOBS)
	$(WINE_ENV) $(WINE_DIR)/wine64 wineboot --init
	$(WINE_ENV) $(WINE_DIR)/wineserver -w
	$(WINE_ENV) ctest --test-dir build-windows --output-on-failure
	rm -rf build-windows/demo && mkdir -p build-windows/demo
	cp examples/TABULON.SET examples/install.bat build-windows/demo/
	cd build-windows/demo && $(WINE_ENV) VORDANT='Z:$(CURDIR)/build-windows/vordant.exe' \
	  $(WINE_DIR)/wine64 cmd /c install.bat TABULON.SET /2.0; echo "cmd.exe ended with ERRORLEVEL $$?"
	cd build-windows/demo && $(WINE_ENV) VORDANT='Z:$(CURDIR)/build-windows/vordant.exe' \
	  $(WINE_DIR)/wine64 cmd /c install.bat TABULON.SET /C; echo "cmd.exe ended with ERRORLEVEL $$?"
	$(WINE_ENV) $(WINE_DIR)/wineserver -k || true

# Rewrites and checks of three generated set files against copying their bytes durably.
bench: build
	@command -v strace >/dev/null || (apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q strace)
	mkdir -p $(BUILD)/bench
	$(BUILD)/vordant_bench $(BUILD)/vordant $(BUILD)/mkset $(BUILD)/bench

# Every host call failing in turn, a kill after every host call, and runs at the same time.
faults: build
	$(BUILD)/tests/faults

# The whole test suite built with AddressSanitizer and UndefinedBehaviorSanitizer.
SANITIZE = -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
check-sanitize:
	cmake -S . -B build-sanitize -DVORDANT_WERROR=$(WERROR) "-DCMAKE_CXX_FLAGS=$(SANITIZE)" \
	  "-DCMAKE_EXE_LINKER_FLAGS=$(SANITIZE)"
	cmake --build build-sanitize -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir build-sanitize --output-on-failure -j $(JOBS)

# libFuzzer on set files for FUZZ_SECONDS, from the seed corpus; crashes go to build-fuzz/crashes.
FUZZ_SECONDS ?= 60
FUZZ_FLAGS = -fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=undefined -g
fuzz:
	cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DVORDANT_FUZZ=ON -DBUILD_TESTING=OFF \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS=$(FUZZ_FLAGS)"
	cmake --build build-fuzz -j $(JOBS) --target fuzz_setfile
	mkdir -p build-fuzz/corpus build-fuzz/crashes
	build-fuzz/fuzz_setfile -max_total_time=$(FUZZ_SECONDS) -max_len=8192 -print_final_stats=1 \
	  -artifact_prefix=build-fuzz/crashes/ build-fuzz/corpus tests/fuzz/corpus

# Regenerates the committed stand-in images and the example from their generators.
images: build
	$(BUILD)/make_images src/images/quildor.drv src/images/pelldor.drv

examples: build
	$(BUILD)/mkset example examples
	$(BUILD)/mkset corpus tests/fuzz/corpus

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) build-sanitize build-fuzz build-windows
