# The two commands a new user needs: `make run` and `make test`.
.PHONY: all run test deps build build-programs build-sanitize bench fuzz screenshots check-style clean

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

clean:
	rm -rf build
