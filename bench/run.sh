#!/bin/sh
# Measures the program end to end on synthetic sites, each figure beside
# what it is compared with on the same site in the same rounds (see
# bench/README.md); one script a figure in bench/figures/. Figures are
# medians over the rounds; ratios are taken within one round, then their
# median is shown. --compare REV measures that commit too, in the same
# rounds, and ends with a table of the two side by side.
#
#   bench/run.sh [--runs 5] [--only dirs,entries,page,memory,heads,crowded,sed,nearfull,listing,start,micro]
#                [--compare REV] [--pin CPU] [--tmp DIRECTORY] [--build DIRECTORY] [--no-build]
#                [--jobs 3] [--keep]
#                [--dirs 10,100,1000] [--entries 10] [--page-mb 1]
#                [--entries-sweep 1,10,100,1000] [--entries-dirs 100]
#                [--page-sizes 1,10,50] [--head-mb 1] [--tail-pages 10,50]
#                [--heads 1,10,50,250] [--crowded 10000] [--crowded-dirs 100]
#                [--sed-pages 1,50,250] [--near-full-mb 50] [--listing 100000] [--starts 1000]

set -eu

top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build-bench
runs=5
only=dirs,entries,page,memory,heads,crowded,sed,nearfull,listing,start,micro
compare=
pin=
jobs=3
# Root's runs pass through no directory that others may write, as /tmp is:
# as root the sites are made where only root may write.
if [ "$(id -u)" = 0 ]; then
  tmp=${TMPDIR:-/run/tallyup-bench}
  mkdir -p -m 0755 "$tmp"
else
  tmp=${TMPDIR:-/tmp}
fi
do_build=yes
keep=no
# The figures' own settings: each is also an option, --name-with-dashes.
dirs=10,100,1000
entries=10
page_mb=1
entries_sweep=1,10,100,1000
entries_dirs=100
page_sizes=1,10,50
head_mb=1
tail_pages=10,50
heads=1,10,50,250
crowded=10000
crowded_dirs=100
sed_pages=1,50,250
near_full_mb=50
listing=100000
starts=1000

usage() {
  sed -n '/^#   bench\/run.sh/,/--starts 1000\]/p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

while [ $# -gt 0 ]; do
  case $1 in
    --no-build) do_build=no; shift ;;
    --keep) keep=yes; shift ;;
    --build) build=$2; shift 2 ;;
    --*)
      [ $# -ge 2 ] || usage
      setting=$(printf '%s' "${1#--}" | tr - _)
      case $setting in *[!a-z_]* | do_build | top) usage ;; esac
      eval "known=\${$setting+yes}"
      [ "$known" = yes ] || usage
      eval "$setting=\$2"
      shift 2 ;;
    *) usage ;;
  esac
done

# --- The builds ---------------------------------------------------------------

# Build 0 is the tree this script is in; build 1 is --compare's commit,
# taken out of git into a directory of its own and built there, once.
build_tree() { # source build
  cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release -DTALLYUP_BENCH=ON >/dev/null
  cmake --build "$2" -j "$jobs" --target tallyup tallycmd >/dev/null
  case ",$only," in *,micro,*) ;; *) return 0 ;; esac
  for micro in "$1"/bench/*_bench.cpp; do
    [ -f "$micro" ] && cmake --build "$2" -j "$jobs" --target "$(basename "$micro" .cpp)" >/dev/null
  done
  return 0
}

commit_of() { git -C "$top" rev-parse --short "$1" 2>/dev/null || echo unknown; }

# The figures run the programs from their sites' directories.
case $build in /*) ;; *) build=$PWD/$build ;; esac
if [ "$do_build" = yes ]; then build_tree "$top" "$build"; fi
program_0=$build/bin/tallyup
interpreter_0=$build/bin/tallycmd
micro_0=$build/bin
name_0=$(commit_of HEAD)
if [ -n "$(git -C "$top" status --porcelain --untracked-files=no 2>/dev/null)" ]; then
  name_0="$name_0+changes"
fi
builds=0
if [ -n "$compare" ]; then
  revision=$(git -C "$top" rev-parse --verify "$compare^{commit}")
  name_1=$(commit_of "$revision")
  other=$top/build-bench/compare/$revision
  if [ ! -f "$other/source/CMakeLists.txt" ]; then
    rm -rf "$other/source"
    mkdir -p "$other/source"
    git -C "$top" archive "$revision" | tar -x -C "$other/source"
  fi
  build_tree "$other/source" "$other/build"
  program_1=$other/build/bin/tallyup
  interpreter_1=$other/build/bin/tallycmd
  micro_1=$other/build/bin
  builds="0 1"
fi
for b in $builds; do
  eval "p=\$program_$b i=\$interpreter_$b"
  [ -x "$p" ] && [ -x "$i" ] || {
    echo "run.sh: $p or $i is missing" >&2
    exit 1
  }
done

# --- The helpers, built from this tree: the same harness for every build ------

tools=$build/bench-tools
mkdir -p "$tools"
# The floor starts programs with the program's own start primitive.
start_primitive=$top/host/child_start_posix.cpp
tool() { # name source compiler flags...
  tool_name=$1
  tool_source=$2
  tool_compiler=$3
  shift 3
  if [ ! -x "$tools/$tool_name" ] || [ "$tool_source" -nt "$tools/$tool_name" ] ||
    [ "$start_primitive" -nt "$tools/$tool_name" ]; then
    "$tool_compiler" "$tool_source" "$@" -o "$tools/$tool_name"
  fi
}
cxx="${CXX:-c++} -O2 -std=c++20 -Wall -Wextra"
for t in timed_run copy512; do tool $t "$top/bench/tools/$t.cpp" $cxx; done
for t in spawn_floor pass_commands; do tool $t "$top/bench/tools/$t.cpp" $cxx -I"$top" "$start_primitive"; done
tool nothing "$top/bench/tools/nothing.cpp" $cxx -nostdlib -static -fno-pie -no-pie
# Static, as the interpreter is: a start of the same cost.
tool list_names "$top/bench/tools/list_names.cpp" $cxx -static
if command -v musl-gcc >/dev/null 2>&1; then minimal_cc=musl-gcc; else minimal_cc=${CC:-cc}; fi
tool minimal_interpreter "$top/bench/tools/minimal_interpreter.c" "$minimal_cc" -O2 -Wall -Wextra -static
minimal=$tools/minimal_interpreter
# The error screen's pause of the near-full rows passes at once with the test
# suite's fast clock.
tool fast_clock.so "$top/tests/tools/fast_clock.cpp" $cxx -shared -fPIC -ldl
fast_clock=$tools/fast_clock.so
# A run removes its temporary page when it stops; the near-full rows judge
# what it left on disk, so its removal is made to fail, as the tests do.
tool fault_shim.so "$top/tests/tools/fault_shim.cpp" $cxx -shared -fPIC -ldl
fault_shim=$tools/fault_shim.so
if [ -x /usr/bin/time ]; then memory_tool="/usr/bin/time -f %M"; else memory_tool="wait4"; fi

work=$(mktemp -d "$tmp/tallyup-bench.XXXXXX")
if [ "$keep" = no ]; then trap 'rm -rf "$work"' EXIT; fi
results=$work/results
mkdir -p "$results"
summary=$work/summary.md
. "$top/bench/lib.sh"

cpu=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
say "Machine: $(nproc) processors, $cpu; $(uname -sr)"
say "Work directory: $work ($(df -T "$work" | awk 'NR == 2 { print $2 }'))"
say "Rounds: $runs (plus one warm-up); peak memory by $memory_tool"
for b in $builds; do use_build "$b" && say "Build $name: $program"; done
say ""

for figure in $(commas "$only"); do
  [ -f "$top/bench/figures/$figure.sh" ] || usage
  site=
  . "$top/bench/figures/$figure.sh"
done

if [ -f "$work/side-by-side.md" ]; then
  say "## Side by side"
  say ""
  say "| figure | $name_0 ms | $name_1 ms | $name_0/$name_1 |"
  say "|---|---:|---:|---:|"
  while read -r line; do say "$line"; done <"$work/side-by-side.md"
  say ""
fi
if [ "$keep" = yes ]; then echo "Kept: $work" >&2; fi
