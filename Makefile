# The two commands of the README. Each installs what is missing, configures and builds.
PRESET ?= debug
JOBS ?= $(shell nproc)

.PHONY: run test asan clang libcxx fuzz deps build format bench web web-page web-run web-test web-test-deps web-bench

deps:
	@bash scripts/install-deps

build: deps
	cmake --preset $(PRESET) >/dev/null
	cmake --build --preset $(PRESET) -j $(JOBS)

run: PRESET = release
run: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS) --target heapfall
	./build/release/heapfall $(ARGS)

test: build
	ctest --preset $(PRESET)

asan:
	$(MAKE) test PRESET=asan

clang:
	$(MAKE) test PRESET=clang

libcxx:
	$(MAKE) test PRESET=libcxx

fuzz: deps
	JOBS=$(JOBS) scripts/fuzz-data 60

bench: PRESET = release
bench: build
	@for b in build/release/bench_*; do [ -x "$$b" ] && "$$b"; done

# The browser build: build/web/site/heapfall.{js,wasm,data} and its page. The libraries are built
# from Debian's source packages once, into build/web/deps.
web: deps
	@bash scripts/install-web-deps
	NODE_PATH=/usr/share/nodejs cmake --preset web >/dev/null
	NODE_PATH=/usr/share/nodejs cmake --build --preset web -j $(JOBS)
	@python3 scripts/web-page

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

# The web build's page (make web runs it after linking the game), its server and browser test.
BIND ?= 127.0.0.1
PORT ?= 8080

web-page:
	@python3 scripts/web-page

web-run: web
	python3 scripts/web-serve --dir build/web/site --bind $(BIND) --port $(PORT)

web-test-deps:
	@bash scripts/install-web-test

web-test: web web-test-deps
	node --test tests/web/heapfall.test.mjs

# The render benchmark's pile in the browser beside the desktop's (tests/web/bench.mjs).
web-bench: web web-test-deps
	NODE_PATH=/usr/share/nodejs cmake --build --preset web -j $(JOBS) --target bench_render_web
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS) --target bench_render
	node tests/web/bench.mjs
