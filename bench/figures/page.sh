# Page size: the program beside a plain 512-byte copy of the page with and
# without fsync, and the script. The memory figure (memory.sh) is the same
# table for pages that grow behind a head of one size.

run_copy_synced() { timed "$label-copy-fsync" "$site/shell" "$tools/copy512" index.htm copy.out --fsync; }
run_copy() { timed "$label-copy" "$site/shell" "$tools/copy512" index.htm copy.out; }

page_table() { # title sizes head_bytes_or_empty
  say "## $1 (3 directories of $entries entries)"
  say ""
  say "| page MB | head MB | build | program ms | copy+fsync ms | copy ms | script ms | program/(copy+fsync) | program/copy | peak KB |"
  say "|---:|---:|---|---:|---:|---:|---:|---:|---:|---:|"
  for m in $(commas "$2"); do
    clear_results
    total=$(mb_bytes "$m")
    if [ -n "$3" ]; then head=$3; else head=$((total / 2)); fi
    label=page-$m-$head
    make_site "$label" 3 "$entries" "$head" $((total - head))
    rounds $(each run_program) run_copy_synced run_copy run_script
    for b in $builds; do
      use_build "$b"
      say "| $m | $(awk -v h="$head" 'BEGIN { printf "%.1f", h / 1048576 }') | $name |" \
        "$(ms_of "$label-program-$b") | $(ms_of "$label-copy-fsync") | $(ms_of "$label-copy") |" \
        "$(ms_of "$label-script") | $(ratio_of "$label-program-$b" "$label-copy-fsync") |" \
        "$(ratio_of "$label-program-$b" "$label-copy") | $(program_peak "$site/prog-$b") |"
    done
    side_by_side "page of $m MB, head $(awk -v h="$head" 'BEGIN { printf "%.1f", h / 1048576 }') MB: program" \
      "$label-program"
    rm -rf "$site"
  done
  say ""
}

if [ "$figure" = page ]; then page_table "Page size, markers in the middle" "$page_sizes" ""; fi
