# The README's two commands, and a few helpers.
#   make run   set up, build and start the launcher on the local stand-in servers
#   make test  set up, build and run every test through CTest: the Linux
#              build's first, then the Windows build's under Wine
BUILD ?= build
WIN_BUILD ?= build-win
JOBS ?= $(shell nproc)

.PHONY: setup build build-win test run clean

setup:
	JOBS=$(JOBS) ./scripts/setup

build: setup
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_WERROR=ON
	cmake --build $(BUILD) -j $(JOBS)

# The back end and its tests for Windows (mingw-w64); the page's packer of
# the Linux build runs while it builds.
build-win: build
	cmake -S . -B $(WIN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_WERROR=ON \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DQV_WIN_DEPS="$$(./scripts/build-win-deps --print-prefix)" \
	  -DQV_HOST_PACK_ASSETS=$(CURDIR)/$(BUILD)/bin/qv-pack-assets
	cmake --build $(WIN_BUILD) -j $(JOBS)

# Each run of the Windows tests starts from a fresh Wine prefix.
test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600
	$(MAKE) build-win
	rm -rf $(WIN_BUILD)/wine-prefix
	cd $(WIN_BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

run: build
	./scripts/run-launcher $(BUILD)

clean:
	rm -rf $(BUILD) $(WIN_BUILD)
