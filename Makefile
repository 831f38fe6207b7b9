# Two commands set everything up on a fresh Debian 12 machine: `make run` and `make test`.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all build run test deps clean format format-check bench tsan deb

all: build

deps:
	@scripts/install-deps

$(BUILD_DIR)/build.ninja: | deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS)

build: deps $(BUILD_DIR)/build.ninja
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@$(BUILD_DIR)/Stampora

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 900

bench: build
	@cmake --build $(BUILD_DIR) --target benchmarks -j $(JOBS)

# Player and encoder tests under ThreadSanitizer, in a build of their own.
tsan: deps
	@cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTAMPORA_SANITIZE=thread
	@# The build runs its own tools (the clip-art drawer, the package's staging); the
	@# thread checker is for the tests, so it stays quiet while they run.
	@TSAN_OPTIONS=report_bugs=0 cmake --build build-tsan -j $(JOBS)
	@cd build-tsan && ctest --output-on-failure -L tsan

# The Debian package build/tirel-stampora-pro_<version>_<arch>.deb (install it with
# `sudo apt install ./build/tirel-stampora-pro_*.deb`).
deb: build
	@cd $(BUILD_DIR) && cpack -G DEB

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

# Fails, naming the files, when clang-format would change a tracked source.
format-check: deps
	@git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

clean:
	@rm -rf $(BUILD_DIR) build-tsan
