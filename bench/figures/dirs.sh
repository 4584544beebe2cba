# Directories: the program, the script, the floor (the same number of
# interpreter starts doing nothing), the passes' commands alone, and the
# program with the least interpreter of the design beside that one's floor.

run_minimal() {
  fresh_page "$site/minimal-$b"
  timed "$label-minimal-$b" "$site/minimal-$b" env "COMSPEC=$minimal" "$program" index
}
run_minimal_floor() { timed "$label-minimal-floor" "$site/shell" "$tools/spawn_floor" "$floor_starts" "$minimal" /C REM; }

say "## Directories ($entries entries each, page $page_mb MB with the markers in the middle)"
say ""
say "| dirs | build | program ms | script ms | floor ms | program/script | program/floor | ms per dir | peak KB |"
say "|---:|---|---:|---:|---:|---:|---:|---:|---:|"
half=$(($(mb_bytes "$page_mb") / 2))
: >"$work/shares.md"
: >"$work/minimal.md"
for d in $(commas "$dirs"); do
  clear_results
  label=dirs-$d
  make_site "$label" "$d" "$entries" "$half" "$half"
  make_pass_paths "$d"
  for b in $builds; do copy_site_to "minimal-$b"; done
  floor_starts=$((3 * d))
  rounds $(each run_program) run_script $(each run_floor) $(each run_commands) \
    $(each run_minimal) run_minimal_floor
  s=$(seconds_of "$label-script")
  for b in $builds; do
    use_build "$b"
    p=$(seconds_of "$label-program-$b")
    f=$(seconds_of "$label-floor-$b")
    c=$(seconds_of "$label-commands-$b")
    say "| $d | $name | $(ms "$p") | $(ms "$s") | $(ms "$f") | $(ratio_of "$label-program-$b" "$label-script") |" \
      "$(ratio_of "$label-program-$b" "$label-floor-$b") |" \
      "$(awk -v p="$p" -v d="$d" 'BEGIN { printf "%.3f", p * 1000 / d }') | $(program_peak "$site/prog-$b") |"
    awk -v d="$d" -v n="$name" -v p="$p" -v f="$f" -v c="$c" 'BEGIN {
        printf "| %d | %s | %.1f | %.1f (%.0f %%) | %.1f (%.0f %%) | %.1f (%.0f %%) |\n", d, n, p * 1000,
          f * 1000, 100 * f / p, (c - f) * 1000, 100 * (c - f) / p, (p - c) * 1000, 100 * (p - c) / p
      }' >>"$work/shares.md"
    printf '| %d | %s | %s | %s | %s | %s | %s |\n' "$d" "$name" "$(ms_of "$label-minimal-$b")" \
      "$(ms_of "$label-minimal-floor")" "$(ratio_of "$label-minimal-$b" "$label-minimal-floor")" \
      "$(ratio_of "$label-minimal-$b" "$label-program-$b")" \
      "$(ratio_of "$label-program-$b" "$label-floor-$b")" >>"$work/minimal.md"
  done
  side_by_side "$d directories: program" "$label-program"
  side_by_side "$d directories: floor" "$label-floor"
  side_by_side "$d directories: the passes' commands" "$label-commands"
  rm -rf "$site"
done
say ""
say "Where a run's time goes: the interpreter's starts (the floor), the commands' own work"
say "(the passes' commands started alone, less the floor), the program's own work (the rest)."
say ""
say "| dirs | build | program ms | starts ms | commands' work ms | program's own ms |"
say "|---:|---|---:|---:|---:|---:|"
while read -r line; do say "$line"; done <"$work/shares.md"
say ""
say "The program with the least interpreter of this design (bench/tools/minimal_interpreter.c:"
say "the three commands' file work and nothing else) as COMSPEC, beside that one's floor."
say ""
say "| dirs | build | with it ms | its floor ms | with it/its floor | with it/program | program/floor |"
say "|---:|---|---:|---:|---:|---:|---:|"
while read -r line; do say "$line"; done <"$work/minimal.md"
say ""
