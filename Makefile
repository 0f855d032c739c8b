# The two commands a new user needs: `make run` and `make test`.
.PHONY: all run test deps build build-programs build-sanitize bench fuzz screenshots check-style clean \
        install uninstall package

# make install PREFIX=/opt/corvane DESTDIR=/tmp/stage: where the programs go.
PREFIX ?= $(HOME)/.local
DESTDIR ?=

MACHINE_ARGS ?=

all: build

deps:
	@bash scripts/install-deps.sh

build:
	cmake --preset default
	cmake --build --preset default

build-sanitize:
	cmake --preset sanitize
	cmake --build --preset sanitize

# Only the programs: the tests and benchmarks are built by make test and make bench.
build-programs: deps
	cmake --preset default
	cmake --build --preset default --target programs

run: build-programs
	@sh scripts/check-desktop-opener.sh
	./build/default/apps/corvane $(MACHINE_ARGS)

test: deps
	cmake --preset default
	cmake --build --preset default
	ctest --preset default
	$(MAKE) package
	ctest --preset package
	cmake --preset sanitize
	cmake --build --preset sanitize
	ctest --preset sanitize

# Each fuzz target for FUZZ_SECONDS seconds (60 unless set); make test only
# replays their seed corpora.
fuzz: deps build-sanitize
	bash scripts/run-fuzzers.sh

bench: build
	bash scripts/run-benchmarks.sh

# The README's pictures of the main window, made by the program itself.
screenshots: build
	QT_QPA_PLATFORM=offscreen CORVANE_SCREENSHOTS=docs/images \
	  ./build/default/qtwindow_tests --gtest_filter='*.Screenshots'

# What CI checks after make test: formatting and clang-tidy over src/.
check-style:
	bash scripts/check-style.sh

# The programs, their modules, help, manual pages, desktop entry, icons and
# shell completion under PREFIX (DESTDIR in front, for staging). The files
# written, DESTDIR included, are listed in build/default/installed-files.txt,
# which uninstall reads.
install: deps
	cmake --preset default -DCMAKE_INSTALL_PREFIX="$(PREFIX)"
	cmake --build --preset default --target programs
	DESTDIR="$(DESTDIR)" cmake --install build/default
	awk -v destdir="$(DESTDIR)" '{ print destdir $$0 }' build/default/install_manifest.txt \
	  > build/default/installed-files.txt

uninstall:
	bash scripts/uninstall.sh build/default/installed-files.txt

# The Debian package from a release build of the programs alone:
# build/package/corvane_VERSION_ARCH.deb.
package: deps
	cmake --preset package
	cmake --build --preset package
	cd build/package && cpack -G DEB

clean:
	rm -rf build
