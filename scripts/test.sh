#!/usr/bin/env bash
# Installs what is missing, builds everything three times (plain with GCC;
# with clang, AddressSanitizer + UndefinedBehaviorSanitizer; with clang,
# ThreadSanitizer), checks the formatting and clang-tidy, and runs every test
# in all three, and a short --follow under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)
build() {  # build DIR CMAKE-ARGS...
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "== formatting and clang-tidy"
bash scripts/lint.sh build
# The sanitizer builds are clang's: a second compiler's reading of the code.
clang=(-DCMAKE_C_COMPILER="$(command -v clang)" -DCMAKE_CXX_COMPILER="$(command -v clang++)")
build build-asan "${clang[@]}" -DCMAKE_BUILD_TYPE=Debug -DDAYVANE_SANITIZE=ON -DDAYVANE_BENCH=OFF

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Fontconfig and pango keep caches for the process's life by design.
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0

# Each pass adds its part to the one line the run ends on.
summary=()
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
run_tests() {  # run_tests NAME BUILD-DIR
  local name=$1 dir=$2 log
  log="$logs/$name"
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 600 | tee "$log"
  local total skipped
  total=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -n 1)
  skipped=$(grep -c '(Skipped)$' "$log" || true)
  summary+=("$name $((${total:-0} - skipped)) passed, $skipped skipped")
}

echo "== sanitizer build tests"
run_tests sanitizers build-asan
if [ -x scripts/fuzz-regression.sh ]; then
  echo "== fuzz harnesses over their corpora"
  bash scripts/fuzz-regression.sh | tee "$logs/fuzz"
  summary+=("fuzz $(grep -c '^fuzz: .* ok (' "$logs/fuzz" || true) harnesses clean")
fi
echo "== ThreadSanitizer build tests"
# -O1 -g1 builds a quarter faster than -O2 -g and still names each report's lines.
tsan_flags="-O1 -g1 -DNDEBUG"
build build-tsan "${clang[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDAYVANE_TSAN=ON -DDAYVANE_BENCH=OFF \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=$tsan_flags" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$tsan_flags"
# Reports go to each test's standard error and fail it (exit status 66).
export TSAN_OPTIONS="suppressions=$PWD/scripts/tsan.supp exitcode=66"
run_tests threads build-tsan
bash scripts/follow-tsan.sh build-tsan
summary+=("follow under ThreadSanitizer clean")
echo "== tests"
run_tests plain build
( IFS=';'; echo "== all passed: ${summary[*]}" | sed 's/;/; /g' )
