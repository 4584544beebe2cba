# What the figures share, sourced by bench/run.sh: the synthetic sites, the
# timed runs, the rounds and the medians. A figure's steps are shell
# functions; one written NAME@B runs once for each build B measured (the
# build's program is $program, its interpreter $interpreter, its name $name).

# --pin CPU: every timed command and what it starts on that processor alone.
if [ -n "$pin" ]; then pinned="taskset -c $pin"; else pinned=; fi

commas() { printf '%s' "$1" | tr ',' ' '; }
mb_bytes() { awk -v m="$1" 'BEGIN { printf "%d", m * 1048576 }'; }
say() { printf '%s\n' "$*" | tee -a "$summary"; }
clear_results() { rm -f "$results"/*; }

# The steps NAME@0 NAME@1 ..., one for each build.
each() { for b in $builds; do printf '%s@%s ' "$1" "$b"; done; }

# Makes build B's program, interpreter and name the current ones.
use_build() {
  b=$1
  eval "program=\$program_$b interpreter=\$interpreter_$b name=\$name_$b"
}

# --- Synthetic sites ------------------------------------------------------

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

# A site: shell/ and one prog-B/ for each build, each with the same list file
# and page, naming the first `directories` directories of tree-entries.
make_site() { # name directories entries head_bytes tail_bytes
  make_tree "$3" "$2"
  site=$work/$1
  mkdir -p "$site/shell"
  awk -v n="$2" -v tree="../../tree-$3" 'BEGIN {
      printf "-\r\n<P>Files on line:\r\nfiles</P>\r\n"
      for (d = 1; d <= n; d++) printf "<LI>Directory %d:\r\n%s/d%04d\r\nfiles</LI>\r\n", d, tree, d
    }' >"$site/shell/index.dat"
  make_page "$site/shell/index.htm" "$4" "$2" "$5"
  for b in $builds; do copy_site_to "prog-$b"; done
}

# A copy of the list file and the page for a program's runs, and the page as
# made (original.htm), which each run starts from: a page that would come
# out the same is left alone, and every run is to replace it.
copy_site_to() { # directory under the site
  mkdir -p "$site/$1"
  cp "$site/shell/index.dat" "$site/shell/index.htm" "$site/$1/"
  cp "$site/shell/index.htm" "$site/$1/original.htm"
}
fresh_page() { cp "$1/original.htm" "$1/index.htm"; }

# The listing paths of a site's directories, for pass_commands, and a
# working directory of their own for each build.
make_pass_paths() { # directories
  awk -v n="$1" -v tree="../../tree-$entries" \
    'BEGIN { for (i = 1; i <= n; i++) printf "%s/d%04d\n", tree, i }' >"$site/paths"
  for b in $builds; do mkdir -p "$site/commands-$b"; done
}

# --- Measuring --------------------------------------------------------------

# One timed run; its line goes to results/<name>.
timed() { # name directory command...
  timed_name=$1
  timed_directory=$2
  shift 2
  (cd "$timed_directory" && $pinned "$tools/timed_run" "$results/$timed_name" "$@" >/dev/null 2>&1) || {
    echo "run.sh: $timed_name failed: $*" >&2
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

# The program's peak in a run that replaces the page.
program_peak() { # directory
  fresh_page "$1"
  peak_memory "$1" "$program" index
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
ms_of() { ms "$(seconds_of "$1")"; }

# Runs the round's steps in an order that turns with the round, so that a
# drift of the machine favours none of them. Round 0 warms the caches and
# brings the pages to their steady content, and is not counted.
rounds() { # step...
  round=0
  while [ "$round" -le "$runs" ]; do
    count=$#
    turn=$((round % count))
    i=0
    while [ "$i" -lt "$count" ]; do
      index=$(((i + turn) % count + 1))
      eval "step=\${$index}"
      case $step in
        *@*) use_build "${step#*@}" && "${step%@*}" ;;
        *) "$step" ;;
      esac
      i=$((i + 1))
    done
    check_round
    if [ "$round" -eq 0 ]; then
      for file in "$results"/*; do : >"$file"; done
    fi
    round=$((round + 1))
  done
}

# Every page a build made must be the one the script (or sed) made.
check_round() {
  [ -n "${site:-}" ] || return 0
  for made in "$site"/prog-* "$site"/minimal-*; do
    [ -f "$made/index.htm" ] || continue
    cmp -s "$made/index.htm" "$site/shell/index.htm" || {
      echo "run.sh: $made/index.htm is not the page the script made" >&2
      exit 1
    }
  done
}

# A row of the side-by-side table when two builds are measured: the figure
# for each, and the first's over the second's within a round.
side_by_side() { # what results_stem (the results are STEM-0 and STEM-1)
  [ "$builds" != 0 ] || return 0
  printf '| %s | %s | %s | %s |\n' "$1" "$(ms_of "$2-0")" "$(ms_of "$2-1")" \
    "$(ratio_of "$2-0" "$2-1")" >>"$work/side-by-side.md"
}

# The steps most figures run: the program of a build in its own copy of
# the site, the script, and the floor of a build's interpreter.
run_program() {
  fresh_page "$site/prog-$b"
  timed "$label-program-$b" "$site/prog-$b" "$program" index
}
run_script() { timed "$label-script" "$site/shell" /bin/sh "$top/bench/baseline.sh" index.dat index.htm; }
run_floor() { timed "$label-floor-$b" "$site/prog-$b" "$tools/spawn_floor" "$floor_starts" "$interpreter" /C REM; }
run_commands() { timed "$label-commands-$b" "$site/commands-$b" "$tools/pass_commands" "$interpreter" <"$site/paths"; }
