# The commands of the README. `make test` and `make demo` install what is
# missing (scripts/install-deps, also `make deps`), configure with CMake and
# build first; building, installing and packaging never call the package
# manager.

PREFIX   ?= /usr/local
BUILD    ?= build
SANITIZE ?= 0
WERROR   ?= 0
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
# The Debian package is built in a tree of its own: the programs alone,
# installed under /usr, compiled with the flags dpkg-buildflags gives
# (optimisation, hardening: stack protector, fortify, relro, bindnow, PIE)
# and no others of CMake's build types. MAINTAINER fills the package's
# Maintainer field and its changelog; by Debian's habit it comes from
# DEBFULLNAME and DEBEMAIL when they are set. WERROR=1 makes its warnings
# errors too, as CI builds it.
PACKAGE_BUILD ?= build-package
ifdef DEBEMAIL
MAINTAINER ?= $(or $(DEBFULLNAME),KELPDAY developers) <$(DEBEMAIL)>
endif
MAINTAINER ?= KELPDAY developers <kelpday@users.noreply.github.com>
DEB_BUILD_MAINT_OPTIONS ?= hardening=+all
buildflags = $(shell DEB_BUILD_MAINT_OPTIONS='$(DEB_BUILD_MAINT_OPTIONS)' dpkg-buildflags --get $(1))
PACKAGE_CPPFLAGS = $(call buildflags,CPPFLAGS)
PACKAGE_CXXFLAGS = $(call buildflags,CXXFLAGS)
PACKAGE_LDFLAGS = $(call buildflags,LDFLAGS)

CMAKE_FLAGS = -DCMAKE_INSTALL_PREFIX=$(PREFIX)
ifeq ($(SANITIZE),1)
CMAKE_FLAGS += -DKELPDAY_SANITIZE=ON
endif
ifeq ($(WERROR),1)
CMAKE_FLAGS += -DKELPDAY_WERROR=ON
else
CMAKE_FLAGS += -DKELPDAY_WERROR=OFF
endif

.PHONY: all deps configure build test check demo install package bench clean

all: build

deps:
	@scripts/install-deps

configure:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: deps
	@$(MAKE) --no-print-directory build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The inner loop: every test but the fault sweeps, the package's test and
# the browser's, for a change under way; make test before it is done.
check: deps
	@$(MAKE) --no-print-directory build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -LE '^(sweep|package|browser)$$'

demo: deps
	@$(MAKE) --no-print-directory build
	scripts/make-demo $(BUILD)

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

package:
	cmake -S . -B $(PACKAGE_BUILD) -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=OFF \
	  -DCMAKE_INSTALL_PREFIX=/usr -DKELPDAY_WERROR=$(if $(filter 1,$(WERROR)),ON,OFF) \
	  -DKELPDAY_PACKAGE_CONTACT="$(MAINTAINER)" \
	  -DCMAKE_CXX_FLAGS="$(PACKAGE_CPPFLAGS) $(PACKAGE_CXXFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$(PACKAGE_LDFLAGS)"
	cmake --build $(PACKAGE_BUILD) -j $(JOBS)
	cd $(PACKAGE_BUILD) && cpack

bench: deps
	@$(MAKE) --no-print-directory build
	cmake --build $(BUILD) --target bench

clean:
	rm -rf $(BUILD) $(PACKAGE_BUILD)
