# The front door: make demo, make check, and the further targets below.
BUILD   ?= build
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
WERROR  ?= OFF
CMAKE_FLAGS ?=

.PHONY: all configure build demo check images examples format clean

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

# Regenerates the committed stand-in images and the example from their generators.
images: build
	$(BUILD)/make_images src/images/quildor.drv src/images/pelldor.drv

examples: build
	$(BUILD)/mkset example examples

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD)
