# The page copy beside sed -i, which makes the same page: the list lines
# the script wrote in place of the old list, the markers kept.

cat >"$work/list.sed" <<'SED'
/^<!--#LIST -->\r$/,/^<!--#ENDLIST -->\r$/{
/^<!--#LIST -->\r$/r baseline.lines
/^<!--#LIST -->\r$/b
/^<!--#ENDLIST -->\r$/b
d
}
SED

run_sed() { timed "$label-sed" "$site/shell" sed -i -f "$work/list.sed" index.htm; }

say "## The page copy beside sed -i (3 directories of $entries entries, markers in the middle)"
say ""
say "| page MB | build | program ms | sed -i ms | program/sed | program peak KB | sed peak KB |"
say "|---:|---|---:|---:|---:|---:|---:|"
for m in $(commas "$sed_pages"); do
  clear_results
  total=$(mb_bytes "$m")
  label=sed-$m
  make_site "$label" 3 "$entries" $((total / 2)) $((total - total / 2))
  (cd "$site/shell" && /bin/sh "$top/bench/baseline.sh" index.dat index.htm)
  # check_round compares each build's page with the one sed made.
  rounds $(each run_program) run_sed
  sed_kb=$(peak_memory "$site/shell" sed -i -f "$work/list.sed" index.htm)
  for b in $builds; do
    use_build "$b"
    say "| $m | $name | $(ms_of "$label-program-$b") | $(ms_of "$label-sed") |" \
      "$(ratio_of "$label-program-$b" "$label-sed") | $(program_peak "$site/prog-$b") | $sed_kb |"
  done
  side_by_side "page copy of $m MB: program" "$label-program"
  rm -rf "$site"
done
say ""
