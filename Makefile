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
	./scripts/configure test $(BUILD)
	cmake --build $(BUILD) -j $(JOBS)

# The back end and its tests for Windows (mingw-w64); the page's packer of
# the Linux build runs while it builds.
build-win: build
	./scripts/configure win $(WIN_BUILD) $(BUILD)
	cmake --build $(WIN_BUILD) -j $(JOBS)

# Each run of the Windows tests starts from fresh Wine prefixes, both made
# by scripts/wine-prefix: the module tests' (made again here), and the
# command tests' template, which their first fixture makes again. Whatever
# the Windows ctest answers, the tests that were run again are listed, the
# module tests' wineserver is ended, and ctest's exit status is make's.
test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600
	$(MAKE) build-win
	./scripts/wine-prefix --afresh $(WIN_BUILD)/wine-prefix
	rm -f $(WIN_BUILD)/retried-failures.log
	@status=0; (cd $(WIN_BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600) || status=$$?; \
	if [ -s $(WIN_BUILD)/retried-failures.log ]; then \
	  echo "Windows tests that failed once and passed when run again:"; cat $(WIN_BUILD)/retried-failures.log; fi; \
	./scripts/wine-prefix --end $(WIN_BUILD)/wine-prefix; \
	exit $$status

run: build
	./scripts/run-launcher $(BUILD)

clean:
	rm -rf $(BUILD) $(WIN_BUILD)

# Hardening runs, each in its own build folder.
#   make fuzz      every parser's libFuzzer harness (clang 16, ASan + UBSan)
#                  for FUZZ_SECONDS each, from its seed corpus
#   make sanitize  every test of the native code (C++ tests, seed corpora, the
#                  host's and the window's tests) under AddressSanitizer +
#                  UndefinedBehaviorSanitizer
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_ARGS ?=
SANITIZE_BUILD ?= build-sanitize
# scripts/configure holds each tree's settings; CTest's hardening.trees
# checks that both trees have what these targets build and run.

.PHONY: fuzz sanitize

fuzz: setup
	./scripts/configure fuzz $(FUZZ_BUILD)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target qv-fuzzers
	./scripts/run-fuzzers $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_ARGS)

# The page's own tests (label page) are left out: they run in node and
# Chromium, with no native code of ours. An allocation that cannot be had returns nothing, as
# the system's allocator does: the body buffers report it as their failure
# instead of ending the process, and the tests check that.
sanitize: setup
	./scripts/configure sanitize $(SANITIZE_BUILD)
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && ASAN_OPTIONS=abort_on_error=1:detect_stack_use_after_return=1:allocator_may_return_null=1 \
	  UBSAN_OPTIONS=print_stacktrace=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan-suppressions ctest --output-on-failure --no-tests=error -j $(JOBS) --timeout 900 -LE '^page$$'
