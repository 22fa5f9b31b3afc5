# Trapeze: set-up, build, run and test on a Debian machine.
#   make run      install what building and running need, build, run the main example and draw it
#   make test     install the test stack as well, build, run every test (ctest)
#   make install  build and install into PREFIX (/usr/local unless given)
#   make bench    install what is missing, build in Release, run the benchmarks and print their table
#   make plots    draw every picture the README shows
BUILD ?= build
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
# What building and running need: make run installs only these.
RUN_PACKAGES = g++ cmake make nlohmann-json3-dev libsimdjson-dev libfast-float-dev libfmt-dev gnuplot-nox \
               libeigen3-dev libnlopt-dev libnlopt-cxx-dev libcpp-httplib-dev
# The designer page's charting library, pinned with its checksum in design/page/package-lock.json
# and installed by npm (Debian's package npm where no npm is on the machine).
PAGE_LOCK = design/page/package-lock.json
PAGE_INSTALLED = design/page/node_modules/.trapeze-lock
# What the tests, the benchmarks, the Octave build and the sanitizer and fuzzing builds add:
# make test installs these too. Add a package the tests need here.
TEST_PACKAGES = libgtest-dev libgmock-dev libbenchmark-dev libfuzzylite-dev fuzzylite \
                octave liboctave-dev fonts-freefont-otf ghostscript \
                valgrind clang libclang-rt-14-dev pkg-config python3 time \
                octave-fuzzy-logic-toolkit fuzzylite \
                gcc-arm-linux-gnueabihf libc6-dev-armhf-cross qemu-user gcc-arm-none-eabi libnewlib-arm-none-eabi \
                python3-dev pybind11-dev python3-numpy python3-pytest python3-distributed \
                chromium chromium-driver python3-selenium
MAIN_EXAMPLE = examples/tank/tank.json
MAIN_CSV = $(BUILD)/$(notdir $(MAIN_EXAMPLE:.json=.csv))
# the example runs whose pictures the README shows, each drawn beside its model as STEM.png
PLOTTED_EXAMPLES = examples/tank/tank.json examples/tank-sugeno/tank-sugeno.json
OCTAVE = octave-cli --no-gui --no-window-system --norc --quiet

.PHONY: setup-run setup-npm setup build-run build run install test bench plots tank-sugeno-rules sanitize fuzz clean

# Installs the Debian packages of the list $(1) that are missing.
define install_missing
	@missing=$$(for p in $(1); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing: $$missing"; \
	  SUDO=$$( [ "$$(id -u)" -eq 0 ] || echo sudo ); \
	  $$SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq --no-install-recommends $$missing; \
	fi
endef

setup-run:
	$(call install_missing,$(RUN_PACKAGES))
	@command -v npm > /dev/null || $(MAKE) --no-print-directory setup-npm
	@cmp -s $(PAGE_LOCK) $(PAGE_INSTALLED) || { \
	  cd design/page && npm ci --no-audit --no-fund --ignore-scripts --loglevel=error && cp package-lock.json node_modules/.trapeze-lock; }

setup-npm:
	$(call install_missing,npm)

setup: setup-run
	$(call install_missing,$(TEST_PACKAGES))

# The deliverables, the host and the core libraries alone, with no test package needed.
build-run: setup-run
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
	cmake --build $(BUILD) -j $(JOBS)

build: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON
	cmake --build $(BUILD) -j $(JOBS)

run: build-run
	$(BUILD)/trapeze run $(MAIN_EXAMPLE) -o $(MAIN_CSV) --plot $(MAIN_EXAMPLE:.json=.png)
	@echo "The run's last rows (every row is in $(MAIN_CSV)):"
	@head -n 1 $(MAIN_CSV); tail -n 5 $(MAIN_CSV)
	@echo "The run drawn: $(MAIN_EXAMPLE:.json=.png)"

install: build-run
	cmake --install $(BUILD) --prefix $(PREFIX)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The tank runs, the tank controller's surface and rule view drawn by gnuplot, the partition
# plots printed by the Octave commands.
plots: build
	for model in $(PLOTTED_EXAMPLES); do \
	  $(BUILD)/trapeze run $$model -o /dev/null --plot $${model%.json}.png || exit 1; \
	done
	$(BUILD)/trapeze surface $(MAIN_EXAMPLE) controller -o /dev/null --plot examples/tank/tank-surface.png
	$(BUILD)/trapeze explain $(MAIN_EXAMPLE) controller 0.03 -0.01 --plot examples/tank/tank-rules.png > /dev/null
	mkdir -p $(BUILD)/tuned
	$(BUILD)/trapeze tune examples/python/tank-gain.json --vary k.gain=0.25:12 --vary controller:terms \
	  --cost iae:setpoint-level --cost 0.01*tv:valve --workers 8 --runs 800 -o $(BUILD)/tuned/tank.json \
	  --plot examples/python/tank-tuned.png
	$(MAKE) -C $(BUILD) octave-commands
	$(OCTAVE) examples/commands/plots.m $(BUILD)/octave

# The Sugeno tank's rule file, written again by Lawsmith from tank_move.m under Octave.
tank-sugeno-rules: build
	$(MAKE) -C $(BUILD) octave-commands
	cd examples/tank-sugeno && $(OCTAVE) --eval "addpath('$(abspath $(BUILD))/octave', '$(CURDIR)/octave'); \
	  Lawsmith('error.txt;change.txt', 'rules.txt', 'tank_move')"

# Trapeze's controller steps against fuzzylite and a hand-written floor, many points at once
# against one at a time, host steps, and whole `trapeze run` processes against `fuzzylite
# benchmark`, in a Release build of their own; the run ends with the table: case, first ns,
# second ns, first / second, what the ratio compares; then controllers fitted to data: each
# fit's test RMSE and the median time of five fits; then Python's evaluate on 10^6 points
# against the C API's batch and NumPy, in the table's form.
bench: setup
	cmake -S . -B $(BUILD)-bench -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD)-bench -j $(JOBS) --target trapeze_bench trapeze_fit_bench trapeze-python trapeze-core
	$(BUILD)-bench/trapeze_bench
	$(BUILD)-bench/trapeze_fit_bench
	PYTHONPATH=$(BUILD)-bench/python /usr/bin/python3 bench/evaluate_bench.py $(BUILD)-bench/fuzzycore/libtrapeze.so

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer (leaks included).
sanitize: setup
	cmake -S . -B $(BUILD)-sanitize -DCMAKE_BUILD_TYPE=Debug -DTRAPEZE_SANITIZE=ON
	cmake --build $(BUILD)-sanitize -j $(JOBS)
	cd $(BUILD)-sanitize && ctest --output-on-failure -j $(JOBS)

# Every reader fuzzed for FUZZ_SECONDS each (libFuzzer, clang).
FUZZ_SECONDS ?= 30
fuzz: setup
	CC=clang CXX=clang++ cmake -S . -B $(BUILD)-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRAPEZE_FUZZ=ON
	cmake --build $(BUILD)-fuzz -j $(JOBS)
	fuzz/run-fuzzers $(BUILD)-fuzz $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(BUILD)-sanitize $(BUILD)-fuzz $(BUILD)-bench
