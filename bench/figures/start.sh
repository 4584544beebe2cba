# One start of the interpreter: `spawn_floor` of `tallycmd /C REM` beside
# the same starts of bench/tools/nothing (a static program without any C
# library whose first instruction ends it) and of /bin/true.

run_start_interpreter() { timed "start-interpreter-$b" "$work" "$tools/spawn_floor" "$starts" "$interpreter" /C REM; }
run_start_true() { timed start-true "$work" "$tools/spawn_floor" "$starts" /bin/true /C REM; }
run_start_nothing() { timed start-nothing "$work" "$tools/spawn_floor" "$starts" "$tools/nothing" /C REM; }
per_start() { awk -v s="$(seconds_of "$1")" -v n="$starts" 'BEGIN { printf "%.0f", s * 1e6 / n }'; }

clear_results
rounds $(each run_start_interpreter) run_start_nothing run_start_true
say "## One start ($starts starts each)"
say ""
say "| build | tallycmd /C REM us | nothing us | /bin/true us | tallycmd/nothing | tallycmd/true |"
say "|---|---:|---:|---:|---:|---:|"
for b in $builds; do
  use_build "$b"
  say "| $name | $(per_start "start-interpreter-$b") | $(per_start start-nothing) | $(per_start start-true) |" \
    "$(ratio_of "start-interpreter-$b" start-nothing) | $(ratio_of "start-interpreter-$b" start-true) |"
done
say ""
side_by_side "$starts starts of tallycmd /C REM" start-interpreter
