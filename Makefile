# The two commands a new user needs: `make run` and `make test`.
.PHONY: all run test deps build build-sanitize bench clean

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

run: build
	./build/default/apps/corvane $(MACHINE_ARGS)

test: deps
	cmake --preset default
	cmake --build --preset default
	ctest --preset default
	cmake --preset sanitize
	cmake --build --preset sanitize
	ctest --preset sanitize

bench: build
	bash scripts/run-benchmarks.sh

clean:
	rm -rf build
