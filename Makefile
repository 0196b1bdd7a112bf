# The two commands of the README: `make run` and `make test`.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test configure-sanitize test-sanitize fuzz clean

all: build

deps:
	@tools/install-deps.sh

# A new build folder is made for Ninja, which starts a target's files without waiting for the
# libraries it links and spends next to nothing of its own; a folder made before keeps the
# generator it was made with. Under CI the objects carry line tables only: the same code, and
# all that a backtrace needs, for a fifth less compiling; and the program's files share one
# precompiled standard header, for a quarter less, and the files of most libraries are compiled a
# few together (cmake/BrenvikBuild.cmake). No test runs the
# benchmarks and CI never times them, so under CI they are built only when asked (BENCH=ON);
# elsewhere they are built with the tree.
BENCH ?= $(if $(CI),OFF,ON)
GENERATOR = $(if $(wildcard $(1)/CMakeCache.txt),,$(if $(shell command -v ninja),-G Ninja))
configure: deps
	@cmake -S . -B $(BUILD_DIR) $(call GENERATOR,$(BUILD_DIR)) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DBRENVIK_DEBUG_LINES_ONLY=$(if $(CI),ON,OFF) -DBRENVIK_SHARED_STANDARD_HEADER=$(if $(CI),ON,OFF) \
	  -DBRENVIK_UNITE_PROGRAM_FILES=$(if $(CI),ON,OFF) \
	  -DBRENVIK_BENCH=$(BENCH) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) --parallel $(JOBS)

run: build
	@$(BUILD_DIR)/brenvik/brenvik

# Every test but the real-window journeys runs once, and one failure fails the run. Then the
# journeys (label `real-window`): they drive a real X server whose clicks a loaded machine can
# drop, so one that fails is named with its cause and run once more, alone; a fault fails twice.
# Both parts run before the run is judged, so one run reports every failure.
test: build
	@cd $(BUILD_DIR) || exit 1; status=0; \
	ctest --output-on-failure --parallel $(JOBS) --label-exclude '^real-window$$' \
	  --no-tests=error || status=1; \
	$(CURDIR)/tools/run-real-window-tests.sh . $(JOBS) || status=1; \
	exit $$status

# The suite again under AddressSanitizer and UndefinedBehaviorSanitizer. One clang build serves
# this and the fuzz targets: everything carries libFuzzer's coverage hooks (harmless outside a
# fuzz target), optimised a little and with line tables only, which is all a sanitizer's report
# needs. The architecture tests read the sources as text and are left to the plain build.
# SANITIZE_FOLDERS names the test folders to build and run (their CTest labels); empty, the
# whole suite.
SANITIZE_DIR = $(BUILD_DIR)-sanitize
SANITIZE_FOLDERS ?=
configure-sanitize: deps
	@CC=clang CXX=clang++ cmake -S . -B $(SANITIZE_DIR) $(call GENERATOR,$(SANITIZE_DIR)) \
	  -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_C_FLAGS_DEBUG="-O1 -gline-tables-only" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only" \
	  -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link -DBRENVIK_SANITIZE=ON -DBRENVIK_BENCH=OFF >/dev/null

test-sanitize: configure-sanitize
	@cmake --build $(SANITIZE_DIR) --parallel $(JOBS) \
	  $(if $(SANITIZE_FOLDERS),--target $(SANITIZE_FOLDERS:%=tests_%))
	@cd $(SANITIZE_DIR) && LSAN_OPTIONS=suppressions=$(CURDIR)/tools/lsan-suppressions.txt \
	  ctest --output-on-failure --parallel $(JOBS) --no-tests=error \
	  $(if $(SANITIZE_FOLDERS),--label-regex '^($(subst $(eval) ,|,$(strip $(SANITIZE_FOLDERS))))$$')

# A short run of each fuzz target (clang's libFuzzer) from its checked-in corpus, FUZZ_SECONDS
# shared among them; new inputs each finds stay in the build folder, and a crash fails the run
# and leaves its input beside them.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = tests/job/fuzz_job_reader:tests/job/corpus \
  tests/store/fuzz_dcl_explode:tests/store/dcl_corpus \
  tests/shell/fuzz_preferences_file:tests/shell/preferences_corpus \
  tests/screen/fuzz_picture_file:tests/screen/picture_corpus \
  $(foreach t,dxf exploder hpgl nc temp_items layer_table,tests/import/fuzz_import_$(t):tests/import/corpus/$(t)) \
  tests/text/fuzz_font_reader:tests/text/corpus/reader \
  tests/text/fuzz_font_compiler:tests/text/corpus/compiler \
  tests/nc/fuzz_protocol_file:tests/nc/protocol_corpus \
  tests/nc/fuzz_man_read_table:tests/nc/man_read_corpus \
  tests/print/fuzz_stairs_file:tests/print/stairs_corpus \
  $(foreach k,tif pcx tga bmp jpg png,tests/platform/fuzz_image_$(k):tests/platform/image_corpus/$(k))
fuzz: configure-sanitize
	@cmake --build $(SANITIZE_DIR) --parallel $(JOBS) --target \
	  $(foreach t,$(FUZZ_TARGETS),$(notdir $(firstword $(subst :, ,$(t)))))
	@share=$$(( $(FUZZ_SECONDS) / $(words $(FUZZ_TARGETS)) )); [ $$share -ge 1 ] || share=1; \
	for entry in $(FUZZ_TARGETS); do \
	  target=$${entry%%:*}; corpus=$${entry#*:}; name=$$(basename $$target); \
	  mkdir -p $(SANITIZE_DIR)/$$name-corpus; \
	  $(SANITIZE_DIR)/$$target -max_total_time=$$share -max_len=8192 -timeout=10 \
	    -print_final_stats=1 -artifact_prefix=$(SANITIZE_DIR)/$$name- \
	    $(SANITIZE_DIR)/$$name-corpus $$corpus >$(SANITIZE_DIR)/$$name.log 2>&1 \
	    || { tail -n 40 $(SANITIZE_DIR)/$$name.log; exit 1; }; \
	  echo "$$name: $$(grep -E '^stat::number_of_executed_units' $(SANITIZE_DIR)/$$name.log)"; \
	done

clean:
	@rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(BUILD_DIR)-fuzz
