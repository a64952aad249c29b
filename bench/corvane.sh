#!/usr/bin/env bash
# Times corvane against a one-pass trace converter on the same traces.
#
#   bench/corvane.sh                    corvane of build/, 26 copies, 7 rounds
#   CORVANE=path bench/corvane.sh       another corvane program
#   COPIES=n RUNS=n bench/corvane.sh    corpus size and number of rounds
#   REFERENCE=path bench/corvane.sh     also checks that this other corvane
#                                       writes byte-identical PHD and .poly
#                                       files, and times it in the same rounds
#   taskset -c 0,1 bench/corvane.sh     on two processors (corvane then
#                                       converts on one thread)
#
# The corpus is every ABIF trace of ../shared/data that corvane converts,
# copied COPIES times into a fresh folder. Each round times, one process each:
#   - convert_trace -fofn (io_lib, Debian package staden-io-lib-utils)
#     converting the traces to SCF files;
#   - corvane writing fresh PHD and .poly files (empty phd_dir/ and poly_dir/);
#   - corvane -overwrite replacing the files of the run before;
#   - with REFERENCE, the same two runs of the reference corvane.
# It prints the median wall-clock time of each, the ratios to convert_trace
# against the goals (at most 0.50 x fresh and 0.60 x overwriting, on 8 or more
# processors), and with REFERENCE the ratios to the reference (on fewer
# processors the goal is to be no slower than the reference, the corvane of
# before the traces were converted side by side). Other work on the machine
# slows single runs: the rounds meet such spells alike, and the medians are
# only as steady as the machine is quiet.
set -euo pipefail
cd "$(dirname "$0")/.."

corvane=$(realpath "${CORVANE:-build/corvane}")
copies=${COPIES:-26}
runs=${RUNS:-7}
data=$(realpath ../shared/data)

[ -x "$corvane" ] || { echo "no corvane program at $corvane (build first: ./check)" >&2; exit 1; }
[ -d "$data" ] || { echo "no sample traces: $data is missing" >&2; exit 1; }

if ! command -v convert_trace >/dev/null 2>&1; then
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing staden-io-lib-utils for convert_trace ..." >&2
    if ! { apt-get update -qq && DEBIAN_FRONTEND=noninteractive \
           apt-get install -y -qq --no-install-recommends staden-io-lib-utils; } >/dev/null 2>&1; then
      echo "CANNOT BENCHMARK: installing staden-io-lib-utils (convert_trace) failed." >&2
      exit 1
    fi
  else
    echo "CANNOT BENCHMARK: convert_trace is missing; install it with:" >&2
    echo "  sudo apt-get install -y staden-io-lib-utils" >&2
    exit 1
  fi
fi
command -v convert_trace >/dev/null 2>&1 ||
  { echo "CANNOT BENCHMARK: convert_trace not found after installing staden-io-lib-utils." >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs a corvane program in a project folder; its messages are dropped.
convert() {  # program project [flags...]
  local program=$1 project=$2
  shift 2
  (cd "$project" && PWD=$project "$program" "$@" >/dev/null 2>&1)
}

new_project() {  # folder
  mkdir -p "$1/chromat_dir" "$1/phd_dir" "$1/poly_dir"
}

# The traces that corvane converts (those it skips would only time messages).
probe=$work/probe
new_project "$probe"
cp "$data"/abif/*.ab1 "$data"/projects/*/chromat_dir/*.ab1 "$probe/chromat_dir/"
chmod u+w "$probe"/chromat_dir/*
convert "$corvane" "$probe" -nostrip || true
traces=()
for file in "$probe"/chromat_dir/*; do
  name=$(basename "$file")
  [ -e "$probe/phd_dir/$name.phd.1" ] && traces+=("$file")
done
[ ${#traces[@]} -gt 0 ] || { echo "corvane converted none of the sample traces" >&2; exit 1; }

# Byte-identical outputs of a reference corvane (the TIME line masked).
if [ -n "${REFERENCE:-}" ]; then
  for program in "$corvane" "$(realpath "$REFERENCE")"; do
    side=$work/same/$(basename "$(dirname "$program")")-$RANDOM
    new_project "$side"
    cp "$data"/abif/* "$data"/scf/* "$data"/projects/*/chromat_dir/* "$side/chromat_dir/"
    chmod u+w "$side"/chromat_dir/*
    convert "$program" "$side" -nostrip || true
    sed -i 's/^TIME: .*/TIME: -/' "$side"/phd_dir/*
    rm -rf "$side/chromat_dir"
  done
  if diff -r "$work"/same/* >/dev/null; then
    echo "outputs: byte-identical to $REFERENCE on every sample trace ($(ls "$side"/phd_dir | wc -l) PHD and .poly files each)"
  else
    echo "outputs: DIFFER from $REFERENCE:" >&2
    diff -r "$work"/same/* | head -20 >&2
    exit 1
  fi
fi

corpus=$work/corpus
new_project "$corpus"
mkdir -p "$corpus/scf"
: > "$work/fofn"
for ((copy = 1; copy <= copies; ++copy)); do
  for file in "${traces[@]}"; do
    name=c${copy}_$(basename "$file")
    cp "$file" "$corpus/chromat_dir/$name"
    echo "$corpus/chromat_dir/$name $corpus/scf/${name%.ab1}.scf" >> "$work/fofn"
  done
done
count=$(ls "$corpus/chromat_dir" | wc -l)
size=$(du -sm "$corpus/chromat_dir" | cut -f1)

seconds() {  # command...: wall-clock seconds of one run
  local start end
  start=$(date +%s%N)
  "$@"
  end=$(date +%s%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f\n", (b - a) / 1e9 }'
}

median() {
  sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.4f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# Empty output folders, as before a first run.
clear_outputs() {
  rm -rf "$corpus/phd_dir" "$corpus/poly_dir" "$corpus/scf"
  mkdir -p "$corpus/phd_dir" "$corpus/poly_dir" "$corpus/scf"
}

reference=${REFERENCE:+$(realpath "$REFERENCE")}
fresh=() overwrite=() baseline=() referenceFresh=() referenceOverwrite=()
time_corvane() {
  clear_outputs
  fresh+=("$(seconds convert "$corvane" "$corpus")")
  overwrite+=("$(seconds convert "$corvane" "$corpus" -overwrite)")
}
time_reference() {
  [ -n "$reference" ] || return 0
  clear_outputs
  referenceFresh+=("$(seconds convert "$reference" "$corpus")")
  referenceOverwrite+=("$(seconds convert "$reference" "$corpus" -overwrite)")
}
# The two corvane programs take turns at going first, so that neither always
# meets what the other left in the caches.
for ((run = 1; run <= runs; ++run)); do
  clear_outputs
  baseline+=("$(seconds convert_trace -out_format scf -fofn "$work/fofn")")
  if ((run % 2)); then
    time_corvane
    time_reference
  else
    time_reference
    time_corvane
  fi
done

processors=$(nproc)
base=$(printf '%s\n' "${baseline[@]}" | median)
new=$(printf '%s\n' "${fresh[@]}" | median)
over=$(printf '%s\n' "${overwrite[@]}" | median)
echo "corpus: $count ABIF traces, $size MB; $processors processors allowed; $runs rounds, median wall-clock seconds"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# verdict ratio goal: whether ratio is at most goal
verdict() { awk -v r="$1" -v g="$2" 'BEGIN { print (r <= g ? "met" : "NOT MET") }'; }
against_goal() {  # seconds goal
  local r
  r=$(ratio "$1" "$base")
  if [ "$processors" -ge 8 ]; then
    printf '%s x convert_trace (goal at most %s x): %s' "$r" "$2" "$(verdict "$r" "$2")"
  else
    printf '%s x convert_trace (goal at most %s x on 8 or more processors, not %s)' "$r" "$2" "$processors"
  fi
}
printf '  convert_trace -fofn (to SCF)   %8.3f s\n' "$base"
printf '  corvane, fresh outputs         %8.3f s   %s\n' "$new" "$(against_goal "$new" 0.50)"
printf '  corvane -overwrite             %8.3f s   %s\n' "$over" "$(against_goal "$over" 0.60)"
if [ -n "$reference" ]; then
  refNew=$(printf '%s\n' "${referenceFresh[@]}" | median)
  refOver=$(printf '%s\n' "${referenceOverwrite[@]}" | median)
  against_reference() {  # seconds reference-seconds
    local r
    r=$(ratio "$1" "$2")
    if [ "$processors" -le 2 ]; then
      printf '%s x the reference (goal at most 1.00 x on 2 processors): %s' "$r" "$(verdict "$r" 1.00)"
    else
      printf '%s x the reference' "$r"
    fi
  }
  printf '  reference, fresh outputs       %8.3f s   %s x convert_trace\n' "$refNew" "$(ratio "$refNew" "$base")"
  printf '  reference -overwrite           %8.3f s   %s x convert_trace\n' "$refOver" "$(ratio "$refOver" "$base")"
  printf '  corvane against the reference:  fresh %s; -overwrite %s\n' \
    "$(against_reference "$new" "$refNew")" "$(against_reference "$over" "$refOver")"
fi
