#!/bin/sh
# Builds the Debian package and the tarball with the README's recipe, as it
# stands there, after the README's two commands have made build/ (with its
# own flags and its tests), checks what they hold and what lintian says of
# the Debian package (no hardening-* tag), unpacks it into a scratch root,
# runs the program from there on a copy of the example site, runs the
# README's recipes for running outside the web root, and checks the
# examples it ships (the cron.d line run for real, the systemd units with
# systemd-analyze where systemd is installed). Arguments go to the
# recipe's configure step.
set -eu
cd "$(dirname "$0")/.."
top=$(pwd)
build=$top/build-deb
jobs=$(nproc)
[ "$jobs" -gt 4 ] && jobs=4

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "check-package: $*" >&2
  exit 1
}

# The regular files of a listing by tar -tv or dpkg-deb -c, with what
# matches $1 taken off the front of each path, sorted.
regular_files() {
  awk '$1 !~ /^d/ { print $6 }' | sed "s|^$1||" | sort
}

# The system calls of systemd's filter groups (@name), the groups within
# them expanded, and of plain names, one a line.
system_calls() {
  for item in "$@"; do
    case $item in
      @*)
        systemd-analyze syscall-filter "$item" | tail -n +2 | grep -v '^ *#' | tr -d ' ' | grep . |
          while read -r member; do system_calls "$member"; done
        ;;
      *) echo "$item" ;;
    esac
  done
}

# The service's system call filter lets the program through: every call
# that a finishing run and a failing run make, tallycmd's included, is one
# that the unit's SystemCallFilter= lines allow, taken in their order.
check_system_calls() {
  if ! strace -f -qq -o /dev/null /bin/true 2> /dev/null; then
    echo "check-package: strace cannot trace here: the system call filter is not checked" >&2
    return
  fi
  : > "$scratch/allowed"
  sed -n 's/^SystemCallFilter=//p' "$units/tallyup.service" | while read -r line; do
    case $line in
      "~"*)
        # shellcheck disable=SC2086 # the groups and names, one a word
        system_calls ${line#"~"} | sort -u > "$scratch/denied"
        sort -u "$scratch/allowed" | comm -23 - "$scratch/denied" > "$scratch/kept"
        mv "$scratch/kept" "$scratch/allowed"
        ;;
      *)
        # shellcheck disable=SC2086
        system_calls $line >> "$scratch/allowed"
        ;;
    esac
  done
  sort -u -o "$scratch/allowed" "$scratch/allowed"
  traced_site=$scratch/traced-site
  cp -R examples/site "$traced_site"
  (cd "$traced_site" && env -u COMSPEC strace -f -qq -o "$scratch/trace-finishing" \
    "$root/usr/bin/tallyup" index > /dev/null 2>&1) || true
  (cd "$traced_site" && env -u COMSPEC strace -f -qq -o "$scratch/trace-failing" \
    "$root/usr/bin/tallyup" missing > /dev/null 2>&1) || true
  cat "$scratch/trace-finishing" "$scratch/trace-failing" |
    sed -n 's/^[0-9]* *\([a-z_0-9]*\)(.*/\1/p' | sort -u > "$scratch/called"
  echo "system calls of a run: $(tr '\n' ' ' < "$scratch/called")"
  if comm -23 "$scratch/called" "$scratch/allowed" | grep .; then
    fail "the service's SystemCallFilter= refuses these calls of a run"
  fi
}

# The indented lines that follow a line of the README that is exactly $1,
# up to the first that is not.
readme_block() {
  awk -v heading="$1" '$0 == heading { inside = 1; next }
    inside && /^    / { print substr($0, 5); found = 1; next }
    inside && found { exit }' README.md
}

echo "-- the README's two commands have made build/"
# As a user who read the README from its top has it: configured with its
# own flags (none) and with the tests. The first command makes it where it
# is missing; the second is the test suite's, which CI runs before this.
[ -f build/CMakeCache.txt ] || sh examples/run-example.sh > /dev/null
build_cache=$(cksum < build/CMakeCache.txt)

echo "-- the README's package recipe"
recipe=$(readme_block "### Packages")
echo "$recipe"
echo "$recipe" | grep -q '^cmake -S \. -B build-deb ' || fail "the recipe builds no build-deb"
# The recipe as it stands, from the top of the tree, in a fresh build-deb;
# the script's arguments go to its configure step, and its "all cores" are
# as many as this shared machine gives a build.
rm -rf "$build"
recipe=$(echo "$recipe" | sed "s|^cmake -S \. -B build-deb |&$* |")
(unset CFLAGS CXXFLAGS CPPFLAGS LDFLAGS
  sh -eu -c "nproc() { echo $jobs; }
$recipe") | tee "$scratch/recipe.log"
[ "$(cksum < build/CMakeCache.txt)" = "$build_cache" ] || fail "the recipe changed build/"
[ ! -e "$build/tests" ] || fail "the recipe built the tests"
grep -q -- "-D_FORTIFY_SOURCE" "$build/CMakeCache.txt" ||
  fail "the recipe's build has no fortify level"
# Without GoogleTest, a plain configure says that it leaves the tests out.
cmake -S . -B "$scratch/no-gtest" -DCMAKE_BUILD_TYPE=Release -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  > "$scratch/configure.log"
grep -q "the test suite is not built" "$scratch/configure.log" ||
  fail "no word that the test suite is left out"
[ ! -e "$scratch/no-gtest/tests" ] || fail "tests were configured without GoogleTest"

version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
setting() { sed -n "s/^TALLYUP_$1:STRING=//p" "$build/CMakeCache.txt"; }
notice=$(setting PUBLISHER_NOTICE)
arch=$(dpkg --print-architecture)
deb=$build/tallyup_${version}_$arch.deb
tarball=$(ls "$build"/tallyup-"$version"-*.tar.gz)
[ -f "$deb" ] || fail "no $deb"

echo "-- the Debian package's control fields"
dpkg-deb -I "$deb"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = tallyup ] || fail "package name"
[ "$(field Version)" = "$version" ] || fail "version"
[ "$(field Architecture)" = "$arch" ] || fail "architecture"
field Maintainer | grep -Eq '^[^<]+ <[^@ ]+@[^> ]+>$' || fail "maintainer"
field Description | head -n 1 | grep -q . || fail "description"
[ "$(field Description | wc -l)" -gt 1 ] || fail "no long description"
field Depends | grep -q 'libc6' || fail "no dependencies"
# The static tallycmd's C library, as its Debian source package and version.
if grep -q "tallycmd: lean" "$scratch/recipe.log"; then libc=musl-dev; else libc=libc6-dev; fi
built_using=$(dpkg-query -W -f='${source:Package} (= ${source:Version})' "$libc")
[ "$(field Built-Using)" = "$built_using" ] || fail "Built-Using is not \"$built_using\""
[ "$(dpkg-deb -I "$deb" conffiles)" = /etc/tallyup.conf ] || fail "the conffiles"

echo "-- the files in it"
dpkg-deb -c "$deb"
dpkg-deb -c "$deb" | regular_files ./ > "$scratch/deb-files"
cat > "$scratch/expected-files" <<'EOF'
etc/tallyup.conf
usr/bin/tallycmd
usr/bin/tallyup
usr/share/doc/tallyup/changelog.gz
usr/share/doc/tallyup/copyright
usr/share/doc/tallyup/examples/cron.d/tallyup
usr/share/doc/tallyup/examples/systemd/tallyup.path
usr/share/doc/tallyup/examples/systemd/tallyup.service
usr/share/doc/tallyup/examples/systemd/tallyup.timer
usr/share/doc/tallyup/examples/tallyup.conf
usr/share/lintian/overrides/tallyup
usr/share/man/man1/tallycmd.1.gz
usr/share/man/man1/tallyup.1.gz
usr/share/man/man5/tallyup.conf.5.gz
EOF
diff "$scratch/expected-files" "$scratch/deb-files" || fail "files in the package"
dpkg-deb -c "$deb" | awk '$2 != "root/root" { exit 1 }' || fail "a file not owned by root"

echo "-- lintian"
command -v lintian > /dev/null || fail "lintian is not installed (apt-get install lintian)"
# Every tag down to the informational ones is shown; an error or a warning,
# and an override that no longer matches anything, fail the check.
lintian --display-info --show-overrides "$deb" 2>&1 | tee "$scratch/lintian.log"
if grep -E '^(E|W): ' "$scratch/lintian.log"; then
  fail "lintian has errors or warnings"
fi
if grep -E ' hardening-' "$scratch/lintian.log"; then
  fail "lintian finds the programs built without a hardening flag"
fi
! grep -E 'unused-override|mismatched-override' "$scratch/lintian.log" ||
  fail "a lintian override matches nothing"

echo "-- unpacked into a scratch root"
root=$scratch/root
dpkg-deb -x "$deb" "$root"
for program in tallyup tallycmd; do
  if readelf -S --wide "$root/usr/bin/$program" | grep -Eq '\.symtab|\.debug|\.comment'; then
    fail "$program is not stripped, or has a .comment section"
  fi
done
# Linked with relro and bind-now, and built with the fortify level.
readelf -d "$root/usr/bin/tallyup" | grep -q 'BIND_NOW' || fail "tallyup is not linked with -z now"
readelf -l "$root/usr/bin/tallyup" | grep -q 'GNU_RELRO' || fail "tallyup has no relro segment"
readelf --dyn-syms --wide "$root/usr/bin/tallyup" | grep -q '__[a-z]*_chk' ||
  fail "tallyup calls no fortified function"
for page in man1/tallyup.1 man1/tallycmd.1 man5/tallyup.conf.5; do
  gz=$root/usr/share/man/$page.gz
  gzip -dc "$gz" | cmp - "docs/man/$(basename "$page")" || fail "manual page $page"
  # gzip -9n: no name and no time in the header (bytes 3 to 7), the best
  # level (byte 8).
  [ "$(od -An -tx1 -j3 -N6 "$gz" | tr -d ' \n')" = 000000000002 ] ||
    fail "manual page $page not compressed with gzip -9n"
done
gzip -dc "$root/usr/share/doc/tallyup/changelog.gz" > "$scratch/changelog"
cmp "$scratch/changelog" packaging/changelog || fail "changelog"
[ "$(dpkg-parsechangelog -l "$scratch/changelog" -S Version)" = "$version" ] ||
  fail "the changelog's last entry is not version $version"

echo "-- the copyright file: machine-readable, MIT as in LICENSE, the year"
copyright=$root/usr/share/doc/tallyup/copyright
head -n 1 "$copyright" |
  grep -qxF 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not machine-readable"
year=$(sed -n 's/^Copyright (c) \([0-9]*\) The TALLYUP developers$/\1/p' LICENSE)
[ -n "$year" ] || fail "LICENSE holds no year"
grep -qxF "Copyright: $year The TALLYUP developers" "$copyright" || fail "the copyright's year"
# The licence's paragraphs as the copyright file has them, one blank before
# each line and a dot for each empty one.
sed -n '/^Permission is hereby granted/,$p' LICENSE | sed 's/^$/./; s/^/ /' > "$scratch/licence"
awk 'BEGIN { RS = "" } /^License: MIT\n/ { sub(/^License: MIT\n/, ""); print }' "$copyright" |
  cmp - "$scratch/licence" || fail "the copyright file's MIT licence is not LICENSE's"
if [ "$libc" = musl-dev ]; then
  grep -q 'Rich Felker' "$copyright" || fail "the copyright file lacks musl's notice"
fi

echo "-- the conffile"
conffile=$root/etc/tallyup.conf
cmp "$conffile" "$root/usr/share/doc/tallyup/examples/tallyup.conf" ||
  fail "/etc/tallyup.conf is not the example settings file"
# Every setting is there, commented out, at the value the build has.
for key in publisher_notice dialup_1 dialup_2 telnet_host email; do
  case $key in
    publisher_notice) value=$notice ;;
    dialup_1) value=$(setting DIALUP_1) ;;
    dialup_2) value=$(setting DIALUP_2) ;;
    telnet_host) value=$(setting TELNET_HOST) ;;
    email) value=$(setting EMAIL) ;;
  esac
  grep -qxF "#$key = \"$value\"" "$conffile" || fail "the conffile's $key"
done
# Read by the program as it stands and with every setting taken in, it
# changes nothing: the same usage screen as without a file, and no word on
# standard error.
mkdir "$scratch/config" "$scratch/none"
env XDG_CONFIG_HOME="$scratch/none" "$root/usr/bin/tallyup" --help > "$scratch/usage" ||
  fail "--help"
for form in as-shipped settings-taken-in; do
  if [ $form = as-shipped ]; then
    cp "$conffile" "$scratch/config/tallyup.conf"
  else
    sed 's/^#\([a-z_0-9]* = \)/\1/' "$conffile" > "$scratch/config/tallyup.conf"
  fi
  env XDG_CONFIG_HOME="$scratch/config" "$root/usr/bin/tallyup" --help > "$scratch/usage-$form" \
    2> "$scratch/err-$form" || fail "--help with the conffile $form"
  cmp "$scratch/usage" "$scratch/usage-$form" || fail "the conffile $form changes the screens"
  [ ! -s "$scratch/err-$form" ] || fail "the conffile $form: $(cat "$scratch/err-$form")"
done

echo "-- the unpacked program on a copy of the example site"
printf 'tallyup %s\nPAGE*TALLY*KIT version %s %s\n' "$version" "$version" "$notice" > "$scratch/version"
"$root/usr/bin/tallyup" --version | cmp - "$scratch/version" || fail "--version"
site=$scratch/site
cp -R examples/site "$site"
(cd "$site" && env -u COMSPEC "$root/usr/bin/tallyup" index) > "$scratch/run.log" 2>&1
tr -d '\r' < "$scratch/run.log"
if grep -q "An Error Has Occured!" "$scratch/run.log" || ! grep -q "FINISHED!" "$scratch/run.log"; then
  fail "the run did not finish"
fi
{
  head -n 6 examples/site/index.htm
  printf '%s\r\n' "<LI>Utilities: 6 files</LI>" "<LI>Games: 4 archives</LI>" \
    "<P>All files on line: 10 </P>"
  tail -n +8 examples/site/index.htm
} > "$scratch/index.htm"
cmp "$site/index.htm" "$scratch/index.htm" || fail "the page it made"

echo "-- the examples: the cron.d line, run with the scratch root's program"
examples=$root/usr/share/doc/tallyup/examples
cron_line=$(grep -v '^#' "$examples/cron.d/tallyup" | grep .)
echo "$cron_line"
[ "$(echo "$cron_line" | wc -l)" -eq 1 ] || fail "the cron.d file holds more than one line"
echo "$cron_line" | awk '$6 != "www-data" || $7 != "cd" { exit 1 }' ||
  fail "the cron.d line names no user before its command"
echo "$cron_line" | grep -q ' /usr/bin/tallyup ' || fail "the cron.d line does not run /usr/bin/tallyup"
# The command after the five time fields and the user, with the site, the
# program and the log directory in the scratch directory.
cron_site=$scratch/cron-site
cp -R examples/site "$cron_site"
mkdir "$scratch/cron-log"
command=$(echo "$cron_line" | cut -d ' ' -f 7- |
  sed "s|/srv/www|$cron_site|g; s|/usr/bin/tallyup|$root/usr/bin/tallyup|g; s|/var/log/tallyup|$scratch/cron-log|g")
env -u COMSPEC sh -c "$command" || fail "the cron.d command failed"
grep -q 'FINISHED!' "$scratch/cron-log/index.log" || fail "the cron.d command's log"
cmp "$cron_site/index.htm" "$scratch/index.htm" || fail "the page the cron.d command made"

echo "-- the examples: the systemd units"
units=$examples/systemd
for unit in tallyup.service tallyup.path; do
  grep -q '^Documentation=man:tallyup(1)' "$units/$unit" || fail "$unit names no manual"
done
grep -qx 'ExecStart=/usr/bin/tallyup index' "$units/tallyup.service" ||
  fail "the service does not run /usr/bin/tallyup"
if ! command -v systemd-analyze > /dev/null; then
  echo "check-package: systemd-analyze is not installed: the units are not verified" >&2
else
  # The units as shipped, with the program and the manuals of the scratch
  # root where the system has them: verify checks that ExecStart is a
  # program and that the manuals named exist.
  mkdir "$scratch/units"
  for unit in tallyup.service tallyup.timer tallyup.path; do
    sed "s|=/usr/bin/tallyup|=$root/usr/bin/tallyup|" "$units/$unit" > "$scratch/units/$unit"
  done
  # Where systemd-analyze cannot load even a unit that is surely good, it
  # cannot judge ours.
  printf '[Service]\nType=oneshot\nExecStart=/bin/true\n' > "$scratch/probe.service"
  if ! systemd-analyze verify --man=no "$scratch/probe.service" > "$scratch/probe.log" 2>&1; then
    echo "check-package: systemd-analyze verify cannot run here: the units are not verified" >&2
    cat "$scratch/probe.log" >&2
  else
    (cd "$scratch/units" && MANPATH=$root/usr/share/man \
      systemd-analyze verify ./tallyup.service ./tallyup.timer ./tallyup.path) ||
      fail "systemd-analyze verify"
  fi
  # The README's line, in the examples' directory.
  security=$(readme_block "or privileges; in the examples' directory")
  [ "$security" = "systemd-analyze security --offline=yes tallyup.service" ] ||
    fail "the README's systemd-analyze security line: $security"
  (cd "$units" && sh -c "$security") | tee "$scratch/security.log"
  # SAFE or OK (below 5.0), or PERFECT.
  tail -n 1 "$scratch/security.log" | grep -Eq ': [0-9.]+ (PERFECT|SAFE|OK) ' ||
    fail "the service's exposure is above OK"
  check_system_calls
fi

echo "-- the README's recipes for running outside the web root"
# Each line, with /srv in the scratch directory and the unpacked program:
# the page in the web root is updated, and the run made nothing there.
grep '^    cd /srv/tallyup && ' README.md | sed 's/^    //' > "$scratch/outside"
[ "$(wc -l < "$scratch/outside")" -eq 2 ] || fail "the README has not its two recipes"
while read -r line; do
  echo "$line"
  srv=$scratch/srv
  rm -rf "$srv"
  mkdir -p "$srv/tallyup"
  page=$(echo "$line" | sed 's|.* \([^ ]*\)/index$|\1|')
  webroot=$(echo "$line" | sed -n 's|.*ln -sfn \.\./\([^ ]*\) .*|\1|p')
  [ -n "$webroot" ] || webroot=$(echo "$page" | sed 's|^\.\./||')
  cp -R examples/site "$srv/$webroot"
  # The listing paths from the working directory: the page's path before
  # the site's own, in DOS form.
  P=$(echo "$page" | tr / '\\') awk \
    '{ if (index($0, "files\\") == 1) $0 = ENVIRON["P"] "\\" $0; print }' \
    examples/site/index.dat > "$srv/$webroot/index.dat"
  before=$(ls -A "$srv/$webroot")
  (cd "$srv" && env -u COMSPEC sh -c "$(echo "$line" |
    sed "s|/srv/|$srv/|g; s|/usr/local/bin/tallyup|$root/usr/bin/tallyup|")") > "$scratch/outside.log" 2>&1 ||
    { cat "$scratch/outside.log"; fail "the recipe failed: $line"; }
  cmp "$srv/$webroot/index.htm" "$scratch/index.htm" || fail "the page the recipe made: $line"
  [ "$(ls -A "$srv/$webroot")" = "$before" ] || fail "the recipe made files in the web root: $line"
done < "$scratch/outside"

echo "-- the tarball holds the same files, but for the Debian package's own"
tar -tvzf "$tarball"
tar -tvzf "$tarball" | regular_files '[^/]*/' > "$scratch/tar-files"
sed -n 's|^usr/||p' "$scratch/deb-files" | grep -v '^share/lintian/' |
  diff - "$scratch/tar-files" || fail "files in the tarball"
mkdir "$scratch/tar"
tar -xzf "$tarball" -C "$scratch/tar"
rm -r "$root/usr/share/lintian"
diff -r "$root/usr" "$scratch/tar/tallyup-$version"-* || fail "the tarball's files differ"

echo "package check passed: $(basename "$deb") $(basename "$tarball")"
