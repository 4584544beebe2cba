# Pages that grow behind the list, the head before it of one size.

. "$top/bench/figures/page.sh"
page_table "Page size behind the list, the same head of $head_mb MB" "$tail_pages" "$(mb_bytes "$head_mb")"
