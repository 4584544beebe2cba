# Entries per directory: the program, the script and the floor.

say "## Entries per directory ($entries_dirs directories, page $page_mb MB)"
say ""
say "| entries | build | program ms | script ms | floor ms | program/script | program/floor | peak KB |"
say "|---:|---|---:|---:|---:|---:|---:|---:|"
half=$(($(mb_bytes "$page_mb") / 2))
for n in $(commas "$entries_sweep"); do
  clear_results
  label=entries-$n
  make_site "$label" "$entries_dirs" "$n" "$half" "$half"
  floor_starts=$((3 * entries_dirs))
  rounds $(each run_program) run_script $(each run_floor)
  for b in $builds; do
    use_build "$b"
    say "| $n | $name | $(ms_of "$label-program-$b") | $(ms_of "$label-script") | $(ms_of "$label-floor-$b") |" \
      "$(ratio_of "$label-program-$b" "$label-script") | $(ratio_of "$label-program-$b" "$label-floor-$b") |" \
      "$(program_peak "$site/prog-$b") |"
  done
  side_by_side "$n entries a directory: program" "$label-program"
  rm -rf "$site"
done
say ""
