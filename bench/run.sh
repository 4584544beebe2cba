#!/bin/sh
# Measures the program end to end on synthetic sites, beside what it is
# compared with on the same site in the same round: the shell script a
# maintainer would write instead (bench/baseline.sh), the bare starts of the
# command interpreter (the floor), a plain 512-byte copy of the page and
# `sed -i` making the same page; a bare listing beside the least program
# that lists the same (bench/tools/list_names); the page copy near a full
# disk; and one start of the interpreter beside the cheapest start of a
# program (bench/tools/nothing, no C library at all) and /bin/true.
# Figures are medians over the rounds; ratios are taken within one round,
# then their median is shown.
#
#   bench/run.sh [--dirs 10,100,1000] [--entries 10] [--page-mb 1] [--runs 5]
#                [--entries-sweep 1,10,100,1000] [--entries-dirs 100]
#                [--page-sizes 1,10,50] [--head-mb 1] [--tail-pages 10,50]
#                [--heads 1,10,50,250] [--starts 1000]
#                [--crowded 10000] [--crowded-dirs 100] [--sed-pages 1,50,250]
#                [--near-full-mb 50] [--listing 100000]
#                [--only dirs,entries,page,memory,heads,start,crowded,sed,nearfull,listing]
#                [--tmp DIRECTORY] [--build DIRECTORY] [--no-build] [--jobs 3] [--keep]
#
# The program runs in stream mode (standard output to /dev/null). Peak
# memory is /usr/bin/time's %M when it is there, otherwise wait4's figure
# for the child; either is the larger of the program's own peak and that of
# the interpreters it started.

set -eu

top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build-bench
dirs_list=10,100,1000
entries=10
page_mb=1
runs=5
entries_sweep=1,10,100,1000
entries_dirs=100
page_sizes=1,10,50
head_mb=1
tail_pages=10,50
heads=1,10,50,250
starts=1000
crowded=10000
crowded_dirs=100
sed_pages=1,50,250
near_full_mb=50
listing=100000
only=dirs,entries,page,memory,heads,start,crowded,sed,nearfull,listing
jobs=3
temporary_root=${TMPDIR:-/tmp}
do_build=yes
keep=no

usage() {
  sed -n '/^#   bench\/run.sh/,/--keep\]/p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

while [ $# -gt 0 ]; do
  case $1 in
    --dirs) dirs_list=$2; shift 2 ;;
    --entries) entries=$2; shift 2 ;;
    --page-mb) page_mb=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --entries-sweep) entries_sweep=$2; shift 2 ;;
    --entries-dirs) entries_dirs=$2; shift 2 ;;
    --page-sizes) page_sizes=$2; shift 2 ;;
    --head-mb) head_mb=$2; shift 2 ;;
    --tail-pages) tail_pages=$2; shift 2 ;;
    --heads) heads=$2; shift 2 ;;
    --starts) starts=$2; shift 2 ;;
    --crowded) crowded=$2; shift 2 ;;
    --crowded-dirs) crowded_dirs=$2; shift 2 ;;
    --sed-pages) sed_pages=$2; shift 2 ;;
    --near-full-mb) near_full_mb=$2; shift 2 ;;
    --listing) listing=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    --tmp) temporary_root=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --no-build) do_build=no; shift ;;
    --keep) keep=yes; shift ;;
    *) usage ;;
  esac
done

commas() { printf '%s' "$1" | tr ',' ' '; }
wanted() { case ",$only," in *",$1,"*) return 0 ;; *) return 1 ;; esac; }

# --- Executables -----------------------------------------------------------

if [ "$do_build" = yes ]; then
  cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTALLYUP_BENCH=ON >/dev/null
  cmake --build "$build" -j "$jobs" --target tallyup tallycmd >/dev/null
fi
program=$build/bin/tallyup
interpreter=$build/bin/tallycmd
[ -x "$program" ] && [ -x "$interpreter" ] || {
  echo "run.sh: $program or $interpreter is missing" >&2
  exit 1
}
tools=$build/bench-tools
mkdir -p "$tools"
# The floor starts programs with the program's own start primitive.
start_primitive=$top/support/dos/child_start_posix.cpp
for tool in timed_run spawn_floor pass_commands copy512 nothing list_names; do
  source=$top/bench/tools/$tool.cpp
  stale=no
  [ -x "$tools/$tool" ] || stale=yes
  if [ "$source" -nt "$tools/$tool" ]; then stale=yes; fi
  case $tool in
    spawn_floor | pass_commands)
      if [ "$start_primitive" -nt "$tools/$tool" ]; then stale=yes; fi ;;
  esac
  if [ "$stale" = yes ]; then
    case $tool in
      spawn_floor | pass_commands) extra="-I$top $start_primitive" ;;
      nothing) extra="-nostdlib -static -fno-pie -no-pie" ;;
      # Static, as the interpreter is: a start of the same cost.
      list_names) extra="-static" ;;
      *) extra= ;;
    esac
    # shellcheck disable=SC2086
    ${CXX:-c++} -O2 -std=c++20 -Wall -Wextra $extra -o "$tools/$tool" "$source"
  fi
done
# The least interpreter of the same design, static as the interpreter is:
# on musl where it is installed.
minimal=$tools/minimal_interpreter
if [ "$top/bench/tools/minimal_interpreter.c" -nt "$minimal" ] || [ ! -x "$minimal" ]; then
  if command -v musl-gcc >/dev/null 2>&1; then minimal_cc=musl-gcc; else minimal_cc=${CC:-cc}; fi
  "$minimal_cc" -O2 -Wall -Wextra -static -o "$minimal" "$top/bench/tools/minimal_interpreter.c"
fi
# The error screen's pause of the near-full rows passes quickly with the
# test suite's fast clock.
fast_clock=$tools/fast_clock.so
if [ "$top/tests/tools/fast_clock.cpp" -nt "$fast_clock" ] || [ ! -f "$fast_clock" ]; then
  ${CXX:-c++} -O2 -std=c++20 -shared -fPIC -o "$fast_clock" "$top/tests/tools/fast_clock.cpp" -ldl
fi
if [ -x /usr/bin/time ]; then memory_tool="/usr/bin/time -f %M"; else memory_tool="wait4"; fi

work=$(mktemp -d "$temporary_root/tallyup-bench.XXXXXX")
if [ "$keep" = no ]; then trap 'rm -rf "$work"' EXIT; fi
results=$work/results
mkdir -p "$results"
summary=$work/summary.md

# --- Synthetic sites -------------------------------------------------------

# tree-N holds directories d0001... of N entries each, as many as asked so far.
make_tree() { # entries directories
  tree=$work/tree-$1
  mkdir -p "$tree"
  have=$(find "$tree" -mindepth 1 -maxdepth 1 -type d | wc -l)
  [ "$have" -ge "$2" ] && return 0
  (
    cd "$tree"
    awk -v from=$((have + 1)) -v to="$2" \
      'BEGIN { for (d = from; d <= to; d++) printf "d%04d\n", d }' | xargs mkdir
    awk -v from=$((have + 1)) -v to="$2" -v n="$1" \
      'BEGIN { for (d = from; d <= to; d++) for (e = 1; e <= n; e++)
                 printf "d%04d/f%05d.txt\n", d, e }' | xargs -r touch
  )
}

# A page of DOS lines: head_bytes of text, the start marker, an old list of
# old_lines lines, the end marker, tail_bytes of text.
make_page() { # file head_bytes old_lines tail_bytes
  awk -v head="$2" -v old="$3" -v tail="$4" '
    function text(limit, part,   written, i) {
      for (i = 1; written < limit; i++) {
        line = sprintf("<LI><A HREF=\"files/%s%07d.zip\">Item %07d</A> of the page text</LI>", part, i, i)
        printf "%s\r\n", line
        written += length(line) + 2
      }
    }
    BEGIN {
      printf "<HTML><HEAD><TITLE>Files</TITLE></HEAD><BODY>\r\n<UL>\r\n"
      text(head, "h")
      printf "<!--#LIST -->\r\n"
      for (i = 1; i <= old; i++) printf "<LI>Old line %d</LI>\r\n", i
      printf "<!--#ENDLIST -->\r\n"
      text(tail, "t")
      printf "</UL>\r\n</BODY></HTML>\r\n"
    }' >"$1"
}

# A site: prog/ and shell/ each with the same list file and page, naming
# the first `directories` directories of tree-entries.
make_site() { # name directories entries head_bytes tail_bytes
  make_tree "$3" "$2"
  site=$work/$1
  mkdir -p "$site/prog" "$site/shell"
  awk -v n="$2" -v tree="../../tree-$3" 'BEGIN {
      printf "-\r\n<P>Files on line:\r\nfiles</P>\r\n"
      for (d = 1; d <= n; d++) printf "<LI>Directory %d:\r\n%s/d%04d\r\nfiles</LI>\r\n", d, tree, d
    }' >"$site/prog/index.dat"
  make_page "$site/prog/index.htm" "$4" "$2" "$5"
  cp "$site/prog/index.dat" "$site/prog/index.htm" "$site/shell/"
}

mb_bytes() { awk -v m="$1" 'BEGIN { printf "%d", m * 1048576 }'; }

# --- Measuring -------------------------------------------------------------

# One timed run; its line goes to results/<name>.
timed() { # name directory command...
  name=$1
  directory=$2
  shift 2
  (cd "$directory" && "$tools/timed_run" "$results/$name" "$@" >/dev/null 2>&1) || {
    echo "run.sh: $name failed: $*" >&2
    exit 1
  }
}

peak_memory() { # directory command... (prints KB)
  directory=$1
  shift
  if [ "$memory_tool" = wait4 ]; then
    rm -f "$results/memory"
    (cd "$directory" && "$tools/timed_run" "$results/memory" "$@" >/dev/null 2>&1)
    awk '{ print $2 }' "$results/memory"
  else
    (cd "$directory" && /usr/bin/time -f %M -o "$results/memory" "$@" >/dev/null 2>&1)
    tail -n 1 "$results/memory"
  fi
}

median_of() { # file column
  awk -v c="$2" '{ print $c }' "$1" | sort -g | awk '
    { v[NR] = $1 }
    END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# The median over rounds of the ratio a/b, each taken within one round.
ratio_of() { # results_a results_b
  paste -d ' ' "$results/$1" "$results/$2" | awk '{ print $1 / $6 }' | sort -g | awk '
    { v[NR] = $1 }
    END { if (NR % 2) r = v[(NR + 1) / 2]; else r = (v[NR / 2] + v[NR / 2 + 1]) / 2
          printf "%.2f", r }'
}

seconds_of() { median_of "$results/$1" 1; }
ms() { awk -v s="$1" 'BEGIN { printf "%.1f", s * 1000 }'; }

# Runs the round's commands (shell functions) in an order that turns with
# the round, so that a drift of the machine does not favour one of them.
rounds() { # command...
  round=0
  while [ "$round" -le "$runs" ]; do
    count=$#
    turn=$((round % count))
    i=0
    while [ "$i" -lt "$count" ]; do
      index=$(((i + turn) % count + 1))
      eval "step=\${$index}"
      "$step"
      i=$((i + 1))
    done
    check_round
    # Round 0 warms the caches and brings the pages to their steady content.
    if [ "$round" -eq 0 ]; then
      for file in "$results"/*; do : >"$file"; done
    fi
    round=$((round + 1))
  done
}

# The program and the script must have made the same page.
check_round() {
  [ -n "${site:-}" ] || return 0
  cmp -s "$site/prog/index.htm" "$site/shell/index.htm" || {
    echo "run.sh: program and script made different pages in $site" >&2
    exit 1
  }
  if [ -d "$site/minimal" ]; then
    cmp -s "$site/minimal/index.htm" "$site/shell/index.htm" || {
      echo "run.sh: the program with the least interpreter made another page in $site" >&2
      exit 1
    }
  fi
}

run_program() { timed "$label-program" "$site/prog" "$program" index; }
run_script() { timed "$label-script" "$site/shell" /bin/sh "$top/bench/baseline.sh" index.dat index.htm; }
run_floor() { timed "$label-floor" "$site/prog" "$tools/spawn_floor" "$floor_starts" "$interpreter" /C REM; }
run_commands() { timed "$label-commands" "$site/commands" "$tools/pass_commands" "$interpreter" <"$site/paths"; }
# The program with the least interpreter as its COMSPEC, in a working
# directory of its own, and that interpreter's floor.
run_minimal() { timed "$label-minimal" "$site/minimal" env "COMSPEC=$minimal" "$program" index; }
run_minimal_floor() { timed "$label-minimal-floor" "$site/minimal" "$tools/spawn_floor" "$floor_starts" "$minimal" /C REM; }
run_copy_synced() { timed "$label-copy-fsync" "$site/prog" "$tools/copy512" index.htm copy.out --fsync; }
run_copy() { timed "$label-copy" "$site/prog" "$tools/copy512" index.htm copy.out; }
run_start_interpreter() { timed "start-interpreter" "$work" "$tools/spawn_floor" "$starts" "$interpreter" /C REM; }
run_start_true() { timed "start-true" "$work" "$tools/spawn_floor" "$starts" /bin/true /C REM; }
run_start_nothing() { timed "start-nothing" "$work" "$tools/spawn_floor" "$starts" "$tools/nothing" /C REM; }

clear_results() { rm -f "$results"/*; }

say() { printf '%s\n' "$*" | tee -a "$summary"; }

# --- The machine -----------------------------------------------------------

cpu=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
say "Machine: $(nproc) processors, $cpu; $(uname -sr)"
say "Work directory: $work ($(df -T "$work" | awk 'NR == 2 { print $2 }'))"
say "Rounds: $runs (plus one warm-up); peak memory by $memory_tool"
say ""

# --- Directories -----------------------------------------------------------

if wanted dirs; then
  say "## Directories ($entries entries each, page $page_mb MB with the markers in the middle)"
  say ""
  say "| dirs | program ms | script ms | floor ms | program/script | program/floor | ms per dir | peak KB |"
  say "|---:|---:|---:|---:|---:|---:|---:|---:|"
  half=$(($(mb_bytes "$page_mb") / 2))
  shares=$work/shares.md
  : >"$shares"
  minimal_rows=$work/minimal.md
  : >"$minimal_rows"
  for d in $(commas "$dirs_list"); do
    clear_results
    label=dirs-$d
    make_site "$label" "$d" "$entries" "$half" "$half"
    # The passes' commands alone, on the same directories, from a working
    # directory beside the program's.
    mkdir -p "$site/commands"
    awk -v n="$d" -v tree="../../tree-$entries" \
      'BEGIN { for (i = 1; i <= n; i++) printf "%s/d%04d\n", tree, i }' >"$site/paths"
    floor_starts=$((3 * d))
    mkdir -p "$site/minimal"
    cp "$site/prog/index.dat" "$site/prog/index.htm" "$site/minimal/"
    rounds run_program run_script run_floor run_commands run_minimal run_minimal_floor
    m=$(seconds_of "$label-minimal")
    mf=$(seconds_of "$label-minimal-floor")
    printf '| %d | %s | %s | %s | %s | %s |\n' "$d" "$(ms "$m")" "$(ms "$mf")" \
      "$(ratio_of "$label-minimal" "$label-minimal-floor")" "$(ratio_of "$label-minimal" "$label-program")" \
      "$(ratio_of "$label-program" "$label-floor")" >>"$minimal_rows"
    p=$(seconds_of "$label-program")
    s=$(seconds_of "$label-script")
    f=$(seconds_of "$label-floor")
    c=$(seconds_of "$label-commands")
    kb=$(peak_memory "$site/prog" "$program" index)
    say "| $d | $(ms "$p") | $(ms "$s") | $(ms "$f") | $(ratio_of "$label-program" "$label-script") |" \
      "$(ratio_of "$label-program" "$label-floor") | $(awk -v p="$p" -v d="$d" 'BEGIN { printf "%.3f", p * 1000 / d }') | $kb |"
    awk -v d="$d" -v p="$p" -v f="$f" -v c="$c" 'BEGIN {
        printf "| %d | %.1f | %.1f (%.0f %%) | %.1f (%.0f %%) | %.1f (%.0f %%) |\n", d, p * 1000,
          f * 1000, 100 * f / p, (c - f) * 1000, 100 * (c - f) / p, (p - c) * 1000, 100 * (p - c) / p
      }' >>"$shares"
  done
  say ""
  say "Where a run's time goes: the interpreter's starts (the floor), the commands' own work"
  say "(the passes' commands started alone, less the floor), the program's own work (the rest)."
  say ""
  say "| dirs | program ms | starts ms | commands' work ms | program's own ms |"
  say "|---:|---:|---:|---:|---:|"
  while read -r line; do say "$line"; done <"$shares"
  say ""
  say "The same runs with the least interpreter of this design (bench/tools/minimal_interpreter.c:"
  say "the three commands' file work and nothing else) as COMSPEC, beside its own floor."
  say ""
  say "| dirs | with it ms | its floor ms | with it/its floor | with it/program | program/floor |"
  say "|---:|---:|---:|---:|---:|---:|"
  while read -r line; do say "$line"; done <"$minimal_rows"
  say ""
fi

# --- Entries per directory ---------------------------------------------------

if wanted entries; then
  say "## Entries per directory ($entries_dirs directories, page $page_mb MB)"
  say ""
  say "| entries | program ms | script ms | floor ms | program/script | program/floor | peak KB |"
  say "|---:|---:|---:|---:|---:|---:|---:|"
  half=$(($(mb_bytes "$page_mb") / 2))
  for n in $(commas "$entries_sweep"); do
    clear_results
    label=entries-$n
    make_site "$label" "$entries_dirs" "$n" "$half" "$half"
    floor_starts=$((3 * entries_dirs))
    rounds run_program run_script run_floor
    kb=$(peak_memory "$site/prog" "$program" index)
    say "| $n | $(ms "$(seconds_of "$label-program")") | $(ms "$(seconds_of "$label-script")") |" \
      "$(ms "$(seconds_of "$label-floor")") | $(ratio_of "$label-program" "$label-script") |" \
      "$(ratio_of "$label-program" "$label-floor") | $kb |"
  done
  say ""
fi

# --- Page size -----------------------------------------------------------------

page_table() { # title sizes head_bytes_or_empty
  say "## $1 (3 directories of $entries entries)"
  say ""
  say "| page MB | head MB | program ms | copy+fsync ms | copy ms | script ms | program/(copy+fsync) | program/copy | peak KB |"
  say "|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
  for m in $(commas "$2"); do
    clear_results
    total=$(mb_bytes "$m")
    if [ -n "$3" ]; then head=$3; else head=$((total / 2)); fi
    label=page-$m-$head
    make_site "$label" 3 "$entries" "$head" $((total - head))
    floor_starts=9
    rounds run_program run_copy_synced run_copy run_script
    kb=$(peak_memory "$site/prog" "$program" index)
    say "| $m | $(awk -v h="$head" 'BEGIN { printf "%.1f", h / 1048576 }') |" \
      "$(ms "$(seconds_of "$label-program")") | $(ms "$(seconds_of "$label-copy-fsync")") |" \
      "$(ms "$(seconds_of "$label-copy")") | $(ms "$(seconds_of "$label-script")") |" \
      "$(ratio_of "$label-program" "$label-copy-fsync") | $(ratio_of "$label-program" "$label-copy") | $kb |"
  done
  say ""
}

if wanted page; then
  page_table "Page size, markers in the middle" "$page_sizes" ""
fi
if wanted memory; then
  page_table "Page size behind the list, the same head of $head_mb MB" "$tail_pages" \
    "$(mb_bytes "$head_mb")"
fi

# --- The head before the start marker ---------------------------------------

# A page whose head before the start marker is one line of head_bytes bytes.
make_one_line_page() { # file head_bytes
  {
    head -c "$2" /dev/zero | tr '\0' 'h'
    printf '\r\n<!--#LIST -->\r\n<LI>Old line</LI>\r\n<!--#ENDLIST -->\r\n</HTML>\r\n'
  } >"$1"
}

run_head_program() { timed "$label-program" "$head_site" "$program" index; }
run_head_copy() { timed "$label-copy-fsync" "$head_site" "$tools/copy512" index.htm copy.out --fsync; }

if wanted heads; then
  say "## The head before the start marker (3 directories of $entries entries, a few lines behind the list)"
  say ""
  say "| head MB | head as | program ms | copy+fsync ms | program/(copy+fsync) | peak KB |"
  say "|---:|---|---:|---:|---:|---:|"
  for m in $(commas "$heads"); do
    for shape in lines one-line; do
      clear_results
      label=heads-$m-$shape
      make_site "$label" 3 "$entries" "$(mb_bytes "$m")" 0
      head_site=$site/prog
      rm -rf "$site/shell"
      if [ "$shape" = one-line ]; then make_one_line_page "$head_site/index.htm" "$(mb_bytes "$m")"; fi
      # The head, start marker included, must come through byte for byte.
      kept=$(($(grep -abo -m 1 '<!--#LIST -->' "$head_site/index.htm" | cut -d: -f1) + 15))
      cp "$head_site/index.htm" "$work/old-head.htm"
      site=
      floor_starts=9
      rounds run_head_program run_head_copy
      cmp -s -n "$kept" "$head_site/index.htm" "$work/old-head.htm" || {
        echo "run.sh: the head of $label did not come through unchanged" >&2
        exit 1
      }
      rm -f "$work/old-head.htm"
      kb=$(peak_memory "$head_site" "$program" index)
      say "| $m | $shape | $(ms "$(seconds_of "$label-program")") | $(ms "$(seconds_of "$label-copy-fsync")") |" \
        "$(ratio_of "$label-program" "$label-copy-fsync") | $kb |"
      rm -rf "$work/$label"
    done
  done
  say ""
fi

# --- A crowded working directory ------------------------------------------------

# The same passes in a working directory with `crowded` other entries and in
# an empty one, in the same rounds: the program, the passes' commands alone
# and the floor.
run_crowd_program_empty() { timed crowd-empty-program "$crowd_empty/prog" "$program" index; }
run_crowd_program_full() { timed crowd-full-program "$crowd_full/prog" "$program" index; }
run_crowd_commands_empty() {
  timed crowd-empty-commands "$crowd_empty/commands" "$tools/pass_commands" "$interpreter" <"$crowd_empty/paths"
}
run_crowd_commands_full() {
  timed crowd-full-commands "$crowd_full/commands" "$tools/pass_commands" "$interpreter" <"$crowd_full/paths"
}
run_crowd_floor() { timed crowd-floor "$crowd_empty/prog" "$tools/spawn_floor" "$floor_starts" "$interpreter" /C REM; }

make_crowd_site() { # name others
  make_site "$1" "$crowded_dirs" "$entries" "$half" "$half"
  rm -rf "$site/shell"
  mkdir -p "$site/commands"
  awk -v n="$crowded_dirs" -v tree="../../tree-$entries" \
    'BEGIN { for (i = 1; i <= n; i++) printf "%s/d%04d\n", tree, i }' >"$site/paths"
  for where in prog commands; do
    (cd "$site/$where" && awk -v n="$2" 'BEGIN { for (i = 1; i <= n; i++) printf "other%06d.htm\n", i }' | xargs -r touch)
  done
}

if wanted crowded; then
  clear_results
  half=$(($(mb_bytes "$page_mb") / 2))
  make_crowd_site crowd-empty 0
  crowd_empty=$site
  make_crowd_site crowd-full "$crowded"
  crowd_full=$site
  site=
  floor_starts=$((3 * crowded_dirs))
  rounds run_crowd_program_empty run_crowd_program_full run_crowd_commands_empty \
    run_crowd_commands_full run_crowd_floor
  say "## A crowded working directory ($crowded_dirs directories of $entries entries, page $page_mb MB)"
  say ""
  say "| other entries | program ms | commands ms | floor ms | program/floor | program/empty | commands/empty |"
  say "|---:|---:|---:|---:|---:|---:|---:|"
  say "| 0 | $(ms "$(seconds_of crowd-empty-program)") | $(ms "$(seconds_of crowd-empty-commands)") |" \
    "$(ms "$(seconds_of crowd-floor)") | $(ratio_of crowd-empty-program crowd-floor) | 1.00 | 1.00 |"
  say "| $crowded | $(ms "$(seconds_of crowd-full-program)") | $(ms "$(seconds_of crowd-full-commands)") |" \
    "$(ms "$(seconds_of crowd-floor)") | $(ratio_of crowd-full-program crowd-floor) |" \
    "$(ratio_of crowd-full-program crowd-empty-program) | $(ratio_of crowd-full-commands crowd-empty-commands) |"
  say ""
  rm -rf "$crowd_empty" "$crowd_full"
fi

# --- The page copy beside sed -i ------------------------------------------------

# sed -i makes the page the program makes: the list lines (those of the
# script's first run) in place of the old list, the markers kept.
cat >"$work/list.sed" <<'SED'
/^<!--#LIST -->\r$/,/^<!--#ENDLIST -->\r$/{
/^<!--#LIST -->\r$/r baseline.lines
/^<!--#LIST -->\r$/b
/^<!--#ENDLIST -->\r$/b
d
}
SED

run_sed() { timed "$label-sed" "$site/shell" sed -i -f "$work/list.sed" index.htm; }

if wanted sed; then
  say "## The page copy beside sed -i (3 directories of $entries entries, markers in the middle)"
  say ""
  say "| page MB | program ms | sed -i ms | program/sed | program peak KB | sed peak KB |"
  say "|---:|---:|---:|---:|---:|---:|"
  for m in $(commas "$sed_pages"); do
    clear_results
    total=$(mb_bytes "$m")
    label=sed-$m
    make_site "$label" 3 "$entries" $((total / 2)) $((total - total / 2))
    (cd "$site/shell" && /bin/sh "$top/bench/baseline.sh" index.dat index.htm)
    floor_starts=9
    # check_round compares the program's page with the one sed made.
    rounds run_program run_sed
    kb=$(peak_memory "$site/prog" "$program" index)
    sed_kb=$(peak_memory "$site/shell" sed -i -f "$work/list.sed" index.htm)
    say "| $m | $(ms "$(seconds_of "$label-program")") | $(ms "$(seconds_of "$label-sed")") |" \
      "$(ratio_of "$label-program" "$label-sed") | $kb | $sed_kb |"
    rm -rf "$site"
  done
  say ""
fi

# --- Near a full disk -------------------------------------------------------------

# One run that stops on a full disk, its output and temporary page kept:
# the error and step shown, the dots of the head's copy, the bytes left, and
# whether they are those of blocks written one at a time: a prefix of the
# new page, and the line that holds the byte after the first block that did
# not fit (limit / 512 + 1 blocks) is the one whose dot was the last shown.
judge_full_run() { # directory output new_page
  stored=$(wc -c <"$1/tallyup.aaa")
  shown=$(awk '/^Error *:/ { e = $3 } /^On line *:/ { l = $4 } END { printf "%s at %s", e, l }' "$2")
  dots=$(awk '/^\*\* Adding File List / { sub(/^\*\* Adding File List /, ""); counting = 1 }
    counting { match($0, /^\.*/); n += RLENGTH; if ($0 !~ /^\.*\r?$/) exit }
    END { print n + 0 }' "$2")
  line=$(LC_ALL=C awk -v due=$(((stored / 512 + 1) * 512)) \
    '{ at += length($0) + 1; if (at > due) { print NR; exit } }' "$3")
  if cmp -s -n "$stored" "$1/tallyup.aaa" "$3" && [ "$line" = "$dots" ]; then exact=yes; else exact=NO; fi
}

# The program started through prlimit with the fast clock (the error
# screen's pause then passes in a fraction of a millisecond; timed_run
# keeps the real clock), its output kept.
full_program() { # limit
  echo env "LD_PRELOAD=$fast_clock" FAST_CLOCK_SPEED=100000 prlimit --fsize="$1" "$program" index
}
run_full() { # result directory limit
  # shellcheck disable=SC2046
  (cd "$2" && "$tools/timed_run" "$results/$1" $(full_program "$3") >"$work/$1.out" 2>&1) || true
}
run_full_room() { run_full full-room "$full_site" unlimited; }
run_full_limit() {
  run_full full-limit "$full_site" "$full_limit"
  judge_full_run "$full_site" "$work/full-limit.out" "$work/full-new.htm"
  echo "$shown $dots $stored $exact" >>"$results/full-limit-judged"
}

# The same on a tmpfs of its own in a mount namespace of its own, made
# afresh for each run: the page, and a file of `filler` bytes besides.
cat >"$work/on_tmpfs.sh" <<'SH'
# on_tmpfs.sh MOUNT SIZE SITE FILLER OUTPUT COPY COMMAND...
mount -t tmpfs -o size="$2" tallyup-bench "$1" || exit 77
cp "$3"/index.dat "$3"/index.htm "$1"/ && head -c "$4" /dev/zero >"$1/other" || exit 78
output=$5 copy=$6
cd "$1" && shift 6 && "$@" >"$output" 2>&1
cp tallyup.aaa "$copy" 2>/dev/null
exit 0
SH
run_tmpfs() { # result size filler
  rm -f "$work/$1.aaa"
  # shellcheck disable=SC2046
  unshare --mount --propagation private /bin/sh "$work/on_tmpfs.sh" "$work/mnt/fs" "$2" \
    "$full_site" "$3" "$work/$1.out" "$work/$1.aaa" "$tools/timed_run" "$results/$1" \
    $(full_program unlimited) >/dev/null 2>&1
}
run_tmpfs_room() { run_tmpfs tmpfs-room "$tmpfs_room" 0; }
run_tmpfs_full() {
  run_tmpfs tmpfs-full "$tmpfs_full" "$tmpfs_filler"
  mkdir -p "$work/judge" && cp "$work/tmpfs-full.aaa" "$work/judge/tallyup.aaa"
  judge_full_run "$work/judge" "$work/tmpfs-full.out" "$work/full-new.htm"
  echo "$shown $dots $stored $exact" >>"$results/tmpfs-full-judged"
}

full_row() { # what room_result full_result
  judged=$(sort -u "$results/$3-judged")
  if [ "$(printf '%s\n' "$judged" | wc -l)" -ne 1 ]; then judged="differs by round: $judged"; fi
  # shellcheck disable=SC2086
  set -- "$1" "$2" "$3" $judged
  say "| $1 | $(ms "$(seconds_of "$2")") | $(ms "$(seconds_of "$3")") | $(ratio_of "$3" "$2") |" \
    "$4 $5 $6 | $7 | $8 | $9 |"
}

if wanted nearfull; then
  clear_results
  head_bytes=$(mb_bytes "$near_full_mb")
  make_site full 3 "$entries" "$head_bytes" 0
  rm -rf "$site/shell"
  full_site=$site/prog
  site=
  # The new page, made once with room.
  run_full full-first "$full_site" unlimited
  cp "$full_site/index.htm" "$work/full-new.htm"
  new_bytes=$(wc -c <"$work/full-new.htm")
  # A limit 1 MiB and a few bytes short of the new page: its head is
  # written with room, the last MiB near the limit.
  full_limit=$((new_bytes - 1048576 - 123))
  rounds run_full_room run_full_limit
  say "## Near a full disk (a page of $near_full_mb MB, its head before the list; 3 directories)"
  say ""
  say "Each run that stops is judged: a prefix of the new page is on disk, and the last dot shown"
  say "is that of the line holding the byte after the first block that did not fit."
  say ""
  say "| where | with room ms | near the limit ms | near/room | error at step | dots | bytes on disk | as blocks one at a time |"
  say "|---|---:|---:|---:|---|---:|---:|---|"
  full_row "file size limit $full_limit" full-room full-limit
  mkdir -p "$work/mnt/fs"
  if unshare --mount --propagation private /bin/sh -c \
    "mount -t tmpfs -o size=1m tallyup-bench '$work/mnt/fs'" >/dev/null 2>&1; then
    old_bytes=$(wc -c <"$full_site/index.htm")
    tmpfs_room=$(((old_bytes + new_bytes) / 1024 + 65536))k
    # Room for the old page, 5 MiB of filler, and the new page less 1 MiB.
    tmpfs_filler=5242880
    tmpfs_full=$(((old_bytes + new_bytes + 4194304) / 4096 * 4))k
    rounds run_tmpfs_room run_tmpfs_full
    full_row "tmpfs $tmpfs_full, 1 MiB short" tmpfs-room tmpfs-full
  else
    say "| tmpfs | (no mount namespace of the bench's own here: left out) | | | | | | |"
  fi
  say ""
  rm -rf "$work/full" "$work/judge"
fi

# --- A bare listing of a large directory ----------------------------------------

run_listing() { timed "$label-tallycmd" "$listing_work" "$interpreter" /C "dir/b $listing_dir >spit.dog"; }
run_listing_child() { timed "$label-child" "$listing_work" "$tools/list_names" "$listing_dir" spit.min; }

if wanted listing; then
  say "## A bare listing: \`tallycmd /C \"dir/b DIRECTORY >spit.dog\"\` beside bench/tools/list_names"
  say ""
  say "| entries | tallycmd ms | minimal child ms | tallycmd/child | tallycmd peak KB | child peak KB |"
  say "|---:|---:|---:|---:|---:|---:|"
  for n in $(commas "$listing"); do
    clear_results
    label=listing-$n
    listing_dir=$work/$label
    listing_work=$work/$label-work
    mkdir -p "$listing_dir" "$listing_work"
    (cd "$listing_dir" && awk -v n="$n" 'BEGIN { for (i = 1; i <= n; i++) printf "entry-%06d.htm\n", i }' | xargs touch)
    site=
    rounds run_listing run_listing_child
    cmp -s "$listing_work/spit.dog" "$listing_work/spit.min" || {
      echo "run.sh: tallycmd and list_names listed $listing_dir differently" >&2
      exit 1
    }
    say "| $n | $(ms "$(seconds_of "$label-tallycmd")") | $(ms "$(seconds_of "$label-child")") |" \
      "$(ratio_of "$label-tallycmd" "$label-child") | $(median_of "$results/$label-tallycmd" 2) |" \
      "$(median_of "$results/$label-child" 2) |"
    rm -rf "$listing_dir" "$listing_work"
  done
  say ""
fi

# --- One start of the interpreter ------------------------------------------------

if wanted start; then
  clear_results
  site=
  rounds run_start_interpreter run_start_nothing run_start_true
  per_start() { awk -v s="$(seconds_of "$1")" -v n="$starts" 'BEGIN { printf "%.0f", s * 1e6 / n }'; }
  say "## One start ($starts starts each)"
  say ""
  say "| tallycmd /C REM us | nothing us | /bin/true us | tallycmd/nothing | tallycmd/true |"
  say "|---:|---:|---:|---:|---:|"
  say "| $(per_start start-interpreter) | $(per_start start-nothing) | $(per_start start-true) |" \
    "$(ratio_of start-interpreter start-nothing) | $(ratio_of start-interpreter start-true) |"
  say ""
fi

if [ "$keep" = yes ]; then echo "Kept: $work" >&2; fi
