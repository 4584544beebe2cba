# A crowded working directory: the same passes in a working directory with
# `crowded` other entries and in an empty one, in the same rounds: the
# program, the passes' commands alone and the floor.

run_crowd_program() {
  fresh_page "$work/crowd-$where/prog-$b"
  timed "crowd-$where-program-$b" "$work/crowd-$where/prog-$b" "$program" index
}
run_crowd_commands() {
  timed "crowd-$where-commands-$b" "$work/crowd-$where/commands-$b" "$tools/pass_commands" "$interpreter" \
    <"$work/crowd-$where/paths"
}
run_crowd_empty_program() { where=empty run_crowd_program; }
run_crowd_full_program() { where=full run_crowd_program; }
run_crowd_empty_commands() { where=empty run_crowd_commands; }
run_crowd_full_commands() { where=full run_crowd_commands; }
run_crowd_floor() { timed "crowd-floor-$b" "$work/crowd-empty/prog-$b" "$tools/spawn_floor" "$floor_starts" "$interpreter" /C REM; }

make_crowd_site() { # name others
  make_site "$1" "$crowded_dirs" "$entries" "$half" "$half"
  make_pass_paths "$crowded_dirs"
  for b in $builds; do
    for place in "prog-$b" "commands-$b"; do
      (cd "$site/$place" && awk -v n="$2" 'BEGIN { for (i = 1; i <= n; i++) printf "other%06d.htm\n", i }' | xargs -r touch)
    done
  done
}

clear_results
half=$(($(mb_bytes "$page_mb") / 2))
make_crowd_site crowd-empty 0
make_crowd_site crowd-full "$crowded"
site=
floor_starts=$((3 * crowded_dirs))
rounds $(each run_crowd_empty_program) $(each run_crowd_full_program) $(each run_crowd_empty_commands) \
  $(each run_crowd_full_commands) $(each run_crowd_floor)
say "## A crowded working directory ($crowded_dirs directories of $entries entries, page $page_mb MB)"
say ""
say "| other entries | build | program ms | commands ms | floor ms | program/floor | program/empty | commands/empty |"
say "|---:|---|---:|---:|---:|---:|---:|---:|"
for b in $builds; do
  use_build "$b"
  say "| 0 | $name | $(ms_of "crowd-empty-program-$b") | $(ms_of "crowd-empty-commands-$b") |" \
    "$(ms_of "crowd-floor-$b") | $(ratio_of "crowd-empty-program-$b" "crowd-floor-$b") | 1.00 | 1.00 |"
  say "| $crowded | $name | $(ms_of "crowd-full-program-$b") | $(ms_of "crowd-full-commands-$b") |" \
    "$(ms_of "crowd-floor-$b") | $(ratio_of "crowd-full-program-$b" "crowd-floor-$b") |" \
    "$(ratio_of "crowd-full-program-$b" "crowd-empty-program-$b") |" \
    "$(ratio_of "crowd-full-commands-$b" "crowd-empty-commands-$b") |"
done
say ""
side_by_side "$crowded_dirs directories among $crowded other files: program" crowd-full-program
side_by_side "$crowded_dirs directories among $crowded other files: the passes' commands" crowd-full-commands
rm -rf "$work/crowd-empty" "$work/crowd-full"
