# The entry points of the README: `make demo`, `make test` and `make bench`.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: demo test build deps clean install uninstall package bench bench-peers

deps:
	bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD_DIR) -j $(JOBS)

demo: build
	bash scripts/demo.sh $(BUILD_DIR)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# Release build, bench scenes, one table (bench/run_bench.py). The peers
# (POV-Ray, Embree for the probe) are installed here only, never by `test`.
bench: build bench-peers
	python3 bench/run_bench.py $(BUILD_DIR)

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

# The Debian package, in $(BUILD_DIR)/lumra_<version>_<arch>.deb.
package: build
	cd $(BUILD_DIR) && cpack -G DEB
