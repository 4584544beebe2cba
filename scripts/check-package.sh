#!/bin/sh
# Builds the Debian package and the tarball as a user without GoogleTest
# would, checks what they hold, unpacks the Debian package into a scratch
# root and runs the program from there on a copy of the example site.
# Arguments go to the configure step.
set -eu
cd "$(dirname "$0")/.."
top=$(pwd)
build=$top/build-package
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

echo "-- configure and build without GoogleTest"
rm -rf "$build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON "$@" \
  | tee "$scratch/configure.log"
grep -q "the test suite is not built" "$scratch/configure.log" ||
  fail "no word that the test suite is left out"
cmake --build "$build" -j "$jobs"
[ ! -e "$build/tests" ] || fail "tests were configured without GoogleTest"
(cd "$build" && cpack)

version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
notice=$(sed -n 's/^TALLYUP_PUBLISHER_NOTICE:STRING=//p' "$build/CMakeCache.txt")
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

echo "-- the files in it"
dpkg-deb -c "$deb"
dpkg-deb -c "$deb" | regular_files ./usr/ > "$scratch/deb-files"
cat > "$scratch/expected-files" <<'EOF'
bin/tallycmd
bin/tallyup
share/doc/tallyup/changelog.gz
share/doc/tallyup/copyright
share/man/man1/tallycmd.1.gz
share/man/man1/tallyup.1.gz
EOF
diff "$scratch/expected-files" "$scratch/deb-files" || fail "files in the package"
dpkg-deb -c "$deb" | awk '$2 != "root/root" { exit 1 }' || fail "a file not owned by root"

echo "-- unpacked into a scratch root"
root=$scratch/root
dpkg-deb -x "$deb" "$root"
for program in tallyup tallycmd; do
  if readelf -S --wide "$root/usr/bin/$program" | grep -Eq '\.symtab|\.debug'; then
    fail "$program is not stripped"
  fi
done
for page in tallyup tallycmd; do
  gz=$root/usr/share/man/man1/$page.1.gz
  gzip -dc "$gz" | cmp - "docs/man/$page.1" || fail "manual page $page"
  # gzip -9n: no name and no time in the header (bytes 3 to 7), the best
  # level (byte 8).
  [ "$(od -An -tx1 -j3 -N6 "$gz" | tr -d ' \n')" = 000000000002 ] ||
    fail "manual page $page not compressed with gzip -9n"
done
gzip -dc "$root/usr/share/doc/tallyup/changelog.gz" > "$scratch/changelog"
cmp "$scratch/changelog" packaging/changelog || fail "changelog"
[ "$(dpkg-parsechangelog -l "$scratch/changelog" -S Version)" = "$version" ] ||
  fail "the changelog's last entry is not version $version"
grep -qxF "Copyright: $notice" "$root/usr/share/doc/tallyup/copyright" ||
  fail "the copyright file lacks the publisher's notice"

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

echo "-- the tarball holds the same files"
tar -tvzf "$tarball"
tar -tvzf "$tarball" | regular_files '[^/]*/' > "$scratch/tar-files"
diff "$scratch/deb-files" "$scratch/tar-files" || fail "files in the tarball"
mkdir "$scratch/tar"
tar -xzf "$tarball" -C "$scratch/tar"
diff -r "$root/usr" "$scratch/tar/tallyup-$version"-* || fail "the tarball's files differ"

echo "package check passed: $(basename "$deb") $(basename "$tarball")"
