# The head before the start marker, as lines and as one line: the program
# beside the copy with fsync; the head, start marker included, must come
# through byte for byte.

# The pages are checked after the rounds, not in each round.
run_head_program() {
  fresh_page "$heads_site/prog-$b"
  timed "$label-program-$b" "$heads_site/prog-$b" "$program" index
}
run_head_copy() { timed "$label-copy-fsync" "$heads_site/shell" "$tools/copy512" index.htm copy.out --fsync; }

# A page whose head before the start marker is one line of head_bytes bytes.
make_one_line_page() { # file head_bytes
  {
    head -c "$2" /dev/zero | tr '\0' 'h'
    printf '\r\n<!--#LIST -->\r\n<LI>Old line</LI>\r\n<!--#ENDLIST -->\r\n</HTML>\r\n'
  } >"$1"
}

say "## The head before the start marker (3 directories of $entries entries, a few lines behind the list)"
say ""
say "| head MB | head as | build | program ms | copy+fsync ms | program/(copy+fsync) | peak KB |"
say "|---:|---|---|---:|---:|---:|---:|"
for m in $(commas "$heads"); do
  for shape in lines one-line; do
    clear_results
    label=heads-$m-$shape
    make_site "$label" 3 "$entries" "$(mb_bytes "$m")" 0
    if [ "$shape" = one-line ]; then make_one_line_page "$site/shell/index.htm" "$(mb_bytes "$m")"; fi
    for b in $builds; do copy_site_to "prog-$b"; done
    kept=$(($(grep -abo -m 1 '<!--#LIST -->' "$site/shell/index.htm" | cut -d: -f1) + 15))
    heads_site=$site
    site=
    rounds $(each run_head_program) run_head_copy
    for b in $builds; do
      use_build "$b"
      cmp -s -n "$kept" "$heads_site/prog-$b/index.htm" "$heads_site/shell/index.htm" || {
        echo "run.sh: the head of $label did not come through unchanged ($name)" >&2
        exit 1
      }
      say "| $m | $shape | $name | $(ms_of "$label-program-$b") | $(ms_of "$label-copy-fsync") |" \
        "$(ratio_of "$label-program-$b" "$label-copy-fsync") | $(program_peak "$heads_site/prog-$b") |"
    done
    side_by_side "head of $m MB as $shape: program" "$label-program"
    rm -rf "$heads_site"
  done
done
say ""
