# The entry points of the README: `make demo`, `make test` and `make bench`.
# `make test SANITIZE=address` (AddressSanitizer with UndefinedBehaviorSanitizer)
# and `make test SANITIZE=thread` (ThreadSanitizer) build in build-asan and
# build-tsan; TESTS=regex runs only the matching tests and EXCLUDE=regex
# leaves the matching ones out; BUILD_TARGETS builds only the named targets;
# WERROR=ON makes every compiler warning an error (CI's plain build).
# `make fuzz` runs every fuzz target for FUZZ_SECONDS seconds (see
# fuzz/README.md).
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
# A failed allocation returns null here too.
export TSAN_OPTIONS ?= suppressions=$(CURDIR)/tests/sanitizers/tsan.supp:allocator_may_return_null=1
endif
JOBS ?= $(shell nproc)
TESTS ?=
EXCLUDE ?=
BUILD_TARGETS ?=
WERROR ?= OFF
FUZZ_SECONDS ?= 300

# The three programs, all that `demo` needs.
PROGRAMS = lumra 3ds2lms gl3ds2lms

.PHONY: demo test build configure deps clean install uninstall package bench bench-peers \
	bench-probe fuzz

deps:
	bash scripts/install-deps.sh

# A build folder copied from another checkout is configured afresh.
configure: deps
	bash scripts/configure.sh . $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release \
		-DLUMRA_SANITIZE=$(SANITIZE) -DLUMRA_WERROR=$(WERROR)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) $(if $(BUILD_TARGETS),--target $(BUILD_TARGETS))

demo: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target $(PROGRAMS)
	bash scripts/demo.sh $(BUILD_DIR)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) $(if $(TESTS),-R '$(TESTS)') $(if $(EXCLUDE),-E '$(EXCLUDE)')

fuzz:
	FUZZ_SECONDS=$(FUZZ_SECONDS) bash fuzz/run.sh

# Release build, bench scenes, one table (bench/run_bench.py). The peers
# (POV-Ray, Embree for the probe) are installed here only, never by `test`.
bench: build bench-probe
	python3 bench/run_bench.py $(BUILD_DIR)

# The project's Embree probe (bench/embree_probe.cpp), when Embree 3 is there.
bench-probe: bench-peers
	@if [ -e /usr/include/embree3/rtcore.h ]; then mkdir -p $(BUILD_DIR)/bench && \
		$(CXX) -O2 -std=c++20 -ffp-contract=off -o $(BUILD_DIR)/bench/embree_probe \
		bench/embree_probe.cpp -lembree3 -pthread; \
	else echo "bench: Embree 3 is not installed: the table has no Embree column"; fi

bench-peers:
	-@if [ "$$(id -u)" -eq 0 ] && { ! command -v povray >/dev/null || \
		[ ! -e /usr/include/embree3/rtcore.h ]; }; then \
		DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends povray libembree-dev; fi

clean:
	rm -rf $(BUILD_DIR)

# Installing like a Debian program (rules in cmake/install.cmake).
# `make install` puts the programs, manual pages, documents and examples
# under $(PREFIX) (inside $(DESTDIR) when given) and keeps the list of files
# in $(BUILD_DIR)/install_manifest.txt, which `make uninstall` removes.
PREFIX ?= /usr/local

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix $(PREFIX)

uninstall:
	DESTDIR="$(DESTDIR)" cmake --build $(BUILD_DIR) --target uninstall

# The Debian package, in $(BUILD_DIR)/lumra_<version>_<arch>.deb: only the
# programs and the compressed pages are built, not the tests.
package: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target $(PROGRAMS) lumra_compressed_docs
	cd $(BUILD_DIR) && cpack -G DEB
