# The README's two commands, and a few helpers.
#   make run   set up, build and start the launcher on the local stand-in servers
#   make test  set up, build and run every test through CTest
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: setup build test run clean

setup:
	./scripts/setup

build: setup
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_WERROR=ON -DQV_TEST_BUILD=ON
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

run: build
	./scripts/run-launcher $(BUILD)

clean:
	rm -rf $(BUILD)
