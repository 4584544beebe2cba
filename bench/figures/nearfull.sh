# Near a full disk: a page whose head comes before the list, run with room
# and near the limit in turns, under a file size limit and on a tmpfs of the
# bench's own (in a mount namespace of its own, made afresh for each run).
# Every run that stops is judged: the error and step shown, the dots of the
# head's copy, the bytes on disk, and whether they are those of blocks
# written one at a time: a prefix of the new page, and the line that holds
# the byte after the first block that did not fit (bytes / 512 + 1 blocks)
# is the one whose dot was the last shown.

judge_full_run() { # temporary_page output new_page
  stored=$(wc -c <"$1")
  shown=$(awk '/^Error *:/ { e = $3 } /^On line *:/ { l = $4 } END { printf "%s at %s", e, l }' "$2")
  dots=$(awk '/^\*\* Adding File List / { sub(/^\*\* Adding File List /, ""); counting = 1 }
    counting { match($0, /^\.*/); n += RLENGTH; if ($0 !~ /^\.*\r?$/) exit }
    END { print n + 0 }' "$2")
  line=$(LC_ALL=C awk -v due=$(((stored / 512 + 1) * 512)) \
    '{ at += length($0) + 1; if (at > due) { print NR; exit } }' "$3")
  if cmp -s -n "$stored" "$1" "$3" && [ "$line" = "$dots" ]; then exact=yes; else exact=NO; fi
  echo "$shown $dots $stored $exact"
}

# The program through prlimit with the fast clock (the error screen's pause
# then passes at once; timed_run keeps the real clock), its output and the
# temporary page it stopped in kept.
full_program() { # limit
  echo env "LD_PRELOAD=$fast_clock:$fault_shim" FAST_CLOCK_SPEED=100000 \
    TALLYUP_TEST_FAULTS=unlinkat:tallyup.aaa=EPERM prlimit --fsize="$1" "$program" index
}
run_full() { # result limit
  fresh_page "$full_site/prog-$b"
  rm -f "$full_site/prog-$b/tallyup.aaa"
  # shellcheck disable=SC2046
  (cd "$full_site/prog-$b" && $pinned "$tools/timed_run" "$results/$1" $(full_program "$2") >"$work/$1.out" 2>&1) || true
}
run_full_room() { run_full "full-room-$b" unlimited; }
run_full_limit() {
  run_full "full-limit-$b" "$full_limit"
  judge_full_run "$full_site/prog-$b/tallyup.aaa" "$work/full-limit-$b.out" "$work/full-new-$b.htm" \
    >>"$results/full-limit-$b-judged"
}

cat >"$work/on_tmpfs.sh" <<'SH'
# on_tmpfs.sh MOUNT SIZE SITE FILLER OUTPUT COPY COMMAND...
mount -t tmpfs -o size="$2",mode=0755 tallyup-bench "$1" || exit 77
cp "$3"/index.dat "$1"/ && cp "$3"/original.htm "$1"/index.htm && head -c "$4" /dev/zero >"$1/other" || exit 78
output=$5 copy=$6
cd "$1" && shift 6 && "$@" >"$output" 2>&1
cp tallyup.aaa "$copy" 2>/dev/null
exit 0
SH
run_tmpfs() { # result size filler
  rm -f "$work/$1.aaa"
  # shellcheck disable=SC2046
  $pinned unshare --mount --propagation private /bin/sh "$work/on_tmpfs.sh" "$work/mnt/fs" "$2" \
    "$full_site/prog-$b" "$3" "$work/$1.out" "$work/$1.aaa" "$tools/timed_run" "$results/$1" \
    $(full_program unlimited) >/dev/null 2>&1
}
run_tmpfs_room() { run_tmpfs "tmpfs-room-$b" "$tmpfs_room" 0; }
run_tmpfs_full() {
  run_tmpfs "tmpfs-full-$b" "$tmpfs_full" "$tmpfs_filler"
  judge_full_run "$work/tmpfs-full-$b.aaa" "$work/tmpfs-full-$b.out" "$work/full-new-$b.htm" \
    >>"$results/tmpfs-full-$b-judged"
}

full_rows() { # what room_stem full_stem
  for b in $builds; do
    use_build "$b"
    judged=$(sort -u "$results/$3-$b-judged")
    if [ "$(printf '%s\n' "$judged" | wc -l)" -ne 1 ]; then judged="differs by round: $judged"; fi
    # shellcheck disable=SC2086
    set -- "$1" "$2" "$3" $judged
    say "| $1 | $name | $(ms_of "$2-$b") | $(ms_of "$3-$b") | $(ratio_of "$3-$b" "$2-$b") |" \
      "$4 $5 $6 | $7 | $8 | $9 |"
  done
  side_by_side "$1: with room" "$2"
  side_by_side "$1: near the limit" "$3"
}

clear_results
make_site full 3 "$entries" "$(mb_bytes "$near_full_mb")" 0
# The pages are judged run by run, not compared with the script's.
full_site=$site
site=
# The new page, made once with room by each build.
for b in $builds; do
  use_build "$b"
  run_full full-first unlimited
  cp "$full_site/prog-$b/index.htm" "$work/full-new-$b.htm"
done
rm -f "$results/full-first"
new_bytes=$(wc -c <"$work/full-new-0.htm")
# A limit 1 MiB and a few bytes short of the new page: its head is written
# with room, the last MiB near the limit.
full_limit=$((new_bytes - 1048576 - 123))
rounds $(each run_full_room) $(each run_full_limit)
say "## Near a full disk (a page of $near_full_mb MB, its head before the list; 3 directories)"
say ""
say "| where | build | with room ms | near the limit ms | near/room | error at step | dots | bytes on disk | as blocks one at a time |"
say "|---|---|---:|---:|---:|---|---:|---:|---|"
full_rows "file size limit $full_limit" full-room full-limit
mkdir -p "$work/mnt/fs"
if unshare --mount --propagation private /bin/sh -c \
  "mount -t tmpfs -o size=1m tallyup-bench '$work/mnt/fs'" >/dev/null 2>&1; then
  old_bytes=$(wc -c <"$full_site/prog-0/original.htm")
  tmpfs_room=$(((old_bytes + new_bytes) / 1024 + 65536))k
  # Room for the old page, 5 MiB of filler, and the new page less 1 MiB.
  tmpfs_filler=5242880
  tmpfs_full=$(((old_bytes + new_bytes + 4194304) / 4096 * 4))k
  rounds $(each run_tmpfs_room) $(each run_tmpfs_full)
  full_rows "tmpfs $tmpfs_full, 1 MiB short" tmpfs-room tmpfs-full
else
  say "| tmpfs | (no mount namespace of the bench's own here: left out) | | | | | | | |"
fi
say ""
rm -rf "$full_site"
