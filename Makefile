# The two entry points of the README: `make demo` and `make test`.
# `make test SANITIZE=address` (AddressSanitizer with UndefinedBehaviorSanitizer)
# and `make test SANITIZE=thread` (ThreadSanitizer) build in build-asan and
# build-tsan; TESTS=regex runs only the matching tests and EXCLUDE=regex
# leaves the matching ones out; BUILD_TARGETS builds
# only the named targets. `make fuzz` runs every
# fuzz target for FUZZ_SECONDS seconds (see fuzz/README.md).
SANITIZE ?=
ifeq ($(SANITIZE),address)
BUILD_DIR ?= build-asan
else ifeq ($(SANITIZE),thread)
BUILD_DIR ?= build-tsan
else ifneq ($(SANITIZE),)
$(error SANITIZE must be address or thread)
endif
BUILD_DIR ?= build
# Reports outside the project's code that the sanitizers may not stop on.
ifeq ($(SANITIZE),address)
export LSAN_OPTIONS ?= suppressions=$(CURDIR)/tests/sanitizers/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS ?= print_stacktrace=1
# A failed allocation returns null, as without the sanitizer.
export ASAN_OPTIONS ?= allocator_may_return_null=1
endif
ifeq ($(SANITIZE),thread)
export TSAN_OPTIONS ?= suppressions=$(CURDIR)/tests/sanitizers/tsan.supp
endif
JOBS ?= $(shell nproc)
TESTS ?=
EXCLUDE ?=
BUILD_TARGETS ?=
FUZZ_SECONDS ?= 300

.PHONY: demo test build deps clean fuzz

deps:
	bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMRA_SANITIZE=$(SANITIZE)
	cmake --build $(BUILD_DIR) -j $(JOBS) $(if $(BUILD_TARGETS),--target $(BUILD_TARGETS))

demo: build
	bash scripts/demo.sh $(BUILD_DIR)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) $(if $(TESTS),-R '$(TESTS)') $(if $(EXCLUDE),-E '$(EXCLUDE)')

fuzz:
	FUZZ_SECONDS=$(FUZZ_SECONDS) bash fuzz/run.sh

clean:
	rm -rf $(BUILD_DIR)
