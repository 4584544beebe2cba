# A bare listing of a large directory: tallycmd's `dir/b` beside
# bench/tools/list_names, the least listing of the same design. The
# listings must be the same bytes.

run_listing() { timed "$label-tallycmd-$b" "$listing_work" "$interpreter" /C "dir/b $listing_dir >spit-$b.dog"; }
run_listing_child() { timed "$label-child" "$listing_work" "$tools/list_names" "$listing_dir" spit.min; }

say "## A bare listing: \`tallycmd /C \"dir/b DIRECTORY >spit.dog\"\` beside bench/tools/list_names"
say ""
say "| entries | build | tallycmd ms | minimal child ms | tallycmd/child | tallycmd peak KB | child peak KB |"
say "|---:|---|---:|---:|---:|---:|---:|"
for n in $(commas "$listing"); do
  clear_results
  label=listing-$n
  listing_dir=$work/$label
  listing_work=$work/$label-work
  mkdir -p "$listing_dir" "$listing_work"
  (cd "$listing_dir" && awk -v n="$n" 'BEGIN { for (i = 1; i <= n; i++) printf "entry-%06d.htm\n", i }' | xargs touch)
  rounds $(each run_listing) run_listing_child
  for b in $builds; do
    use_build "$b"
    cmp -s "$listing_work/spit-$b.dog" "$listing_work/spit.min" || {
      echo "run.sh: tallycmd ($name) and list_names listed $listing_dir differently" >&2
      exit 1
    }
    say "| $n | $name | $(ms_of "$label-tallycmd-$b") | $(ms_of "$label-child") |" \
      "$(ratio_of "$label-tallycmd-$b" "$label-child") | $(median_of "$results/$label-tallycmd-$b" 2) |" \
      "$(median_of "$results/$label-child" 2) |"
  done
  side_by_side "dir/b of $n entries: tallycmd" "$label-tallycmd"
  rm -rf "$listing_dir" "$listing_work"
done
say ""
