#!/usr/bin/env bash
# Runs every benchmark program of the build once, in the least time each allows (one iteration of each case),
# and fails when one crashes, does not end in time or reports no figure. At one iteration the figures say little;
# they are printed to show that each benchmark gets as far as its figures. GUIDE_BENCH_SMOKE tells a benchmark whose
# cases are long runs of their own to make them short. A benchmark that needs something the tests do not install ends
# with status 77 and says what it needs; it is skipped.
set -euo pipefail
cd "$(dirname "$0")/.."

programs=build/default/bench
# Seconds one program may take before it counts as hanging.
limit=${GUIDE_BENCH_SMOKE_LIMIT:-300}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# The figures of one program's JSON report, one line per case; fails when there is none or a case failed.
figures() {
  python3 - "$1" <<'EOF'
import json, sys
standard = {"name", "family_index", "per_family_instance_index", "run_name", "run_type", "repetitions",
            "repetition_index", "threads", "iterations", "real_time", "cpu_time", "time_unit", "aggregate_name",
            "aggregate_unit", "error_occurred", "error_message", "label"}
cases = json.load(open(sys.argv[1])).get("benchmarks", [])
failed = [case for case in cases if case.get("error_occurred")]
for case in failed:
    print(f"  {case['name']}: {case.get('error_message', 'failed')}")
for case in cases:
    if case.get("error_occurred"):
        continue
    counters = " ".join(f"{key}={value:.4g}" for key, value in case.items()
                        if key not in standard and isinstance(value, (int, float)))
    print(f"  {case['name']}: {case['real_time']:.4g} {case['time_unit']} {counters}".rstrip())
sys.exit(1 if failed or not cases else 0)
EOF
}

failures=()
skipped=()
ran=0
started=$SECONDS
for program in "$programs"/*; do
  [ -f "$program" ] && [ -x "$program" ] || continue
  name=$(basename "$program")
  echo "$name"
  ran=$((ran + 1))
  status=0
  GUIDE_BENCH_SMOKE=1 timeout --kill-after=10 "$limit" "$program" --benchmark_min_time=0 --benchmark_out="$out/$name.json" \
    --benchmark_out_format=json >"$out/$name.log" 2>&1 || status=$?
  case $status in
    0) figures "$out/$name.json" || failures+=("$name: no figure") ;;
    77)
      echo "  skipped: $(tail -n 1 "$out/$name.log")"
      skipped+=("$name")
      ;;
    124 | 137) failures+=("$name: no end within $limit s") ;;
    *) failures+=("$name: exit status $status") ;;
  esac
  if [ "$status" -ne 0 ] && [ "$status" -ne 77 ]; then tail -n 20 "$out/$name.log" | sed 's/^/  | /'; fi
done

echo "Benchmark smoke run: $ran programs in $((SECONDS - started)) s, ${#skipped[@]} skipped, ${#failures[@]} failed"
((ran)) || failures+=("no benchmark programs in $programs")
if ((${#failures[@]})); then
  printf '  %s\n' "${failures[@]}"
  exit 1
fi
