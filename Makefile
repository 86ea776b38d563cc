# The two commands of the README: `make test` and `make demo`.
# Both install what is missing, configure with CMake and build first.

PREFIX   ?= /usr/local
BUILD    ?= build
SANITIZE ?= 0
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)

CMAKE_FLAGS = -DCMAKE_INSTALL_PREFIX=$(PREFIX)
ifeq ($(SANITIZE),1)
CMAKE_FLAGS += -DKELPDAY_SANITIZE=ON
endif

.PHONY: all deps configure build test demo install bench clean

all: build

deps:
	@scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

demo: build
	scripts/make-demo $(BUILD)

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

bench: build
	cmake --build $(BUILD) --target bench

clean:
	rm -rf $(BUILD)
