#!/bin/sh
# What a site maintainer would write instead of the program, with standard
# tools only: the same list file, the same scratch listing, the same page.
#
#   baseline.sh LIST_FILE PAGE
#
# Per directory: remove the scratch listing, list the directory into it,
# append a separator line, count its lines less one. Then the page is
# rewritten between its markers into a temporary page, which is moved over
# the page. The list file and the page are DOS texts (CR LF line ends); the
# lines written keep those ends.

list=$1
page=$2
cr=$(printf '\r')
lines=baseline.lines
temporary=baseline.tmp

: >"$lines"
total=0
{
  IFS= read -r reserved
  IFS= read -r total_lead
  IFS= read -r total_trail
  total_lead=${total_lead%"$cr"}
  total_trail=${total_trail%"$cr"}
  while IFS= read -r lead && IFS= read -r path && IFS= read -r trail; do
    lead=${lead%"$cr"}
    path=${path%"$cr"}
    trail=${trail%"$cr"}
    rm -f spit.dog
    ls -1A "$path" >spit.dog
    echo --- >>spit.dog
    count=$(($(wc -l <spit.dog) - 1))
    total=$((total + count))
    printf '%s %d %s\r\n' "$lead" "$count" "$trail" >>"$lines"
  done
} <"$list"
printf '%s %d %s\r\n' "$total_lead" "$total" "$total_trail" >>"$lines"

# Markers are recognised with the blanks around them left out; the old list
# between them is dropped.
awk -v lines="$lines" '
  { text = $0; sub(/\r$/, "", text); gsub(/^[ \t]+|[ \t]+$/, "", text) }
  state == 0 {
    print
    if (text == "<!--#LIST -->") {
      while ((getline line < lines) > 0) print line
      state = 1
    }
    next
  }
  state == 1 { if (text == "<!--#ENDLIST -->") { print; state = 2 } ; next }
  { print }
' "$page" >"$temporary" && mv "$temporary" "$page"
