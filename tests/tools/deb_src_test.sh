#!/usr/bin/env bash
# The deb-src entry tools/setup.sh writes comes from the machine's own apt
# sources: each case is a small /etc/apt tree and the entry deb-src.sh must
# print for it (nothing when one is there already), or its one-line refusal.
# Usage: deb_src_test.sh WORKDIR
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$1
rm -rf "$work" && mkdir -p "$work"
fail=0

# case NAME 'EXPECTED OUTPUT' [--skip FILE]: runs deb-src.sh on $work/NAME,
# made by the function NAME before. EXPECTED "error: TEXT" wants exit 1 and
# one line on stderr holding TEXT.
case_() {
  local name=$1 want=$2; shift 2
  local dir=$work/$name got err code
  mkdir -p "$dir/etc/apt/sources.list.d"
  "$name" "$dir/etc/apt"
  got=$("$root/tools/deb-src.sh" --root "$dir" --suite bookworm "$@" 2>"$dir/err")
  code=$?
  err=$(cat "$dir/err")
  case $want in
    error:*)
      if [ $code != 1 ] || [ "$(wc -l <"$dir/err")" != 1 ] || [[ $err != *"${want#error: }"* ]]; then
        echo "FAIL $name: want exit 1 and one line with '${want#error: }', got exit $code, stderr [$err], stdout [$got]"; fail=1
      fi ;;
    *)
      if [ $code != 0 ] || [ "$got" != "$want" ] || [ -n "$err" ]; then
        printf 'FAIL %s: exit %s, stderr [%s]\n--- got\n%s\n--- want\n%s\n' "$name" $code "$err" "$got" "$want"; fail=1
      fi ;;
  esac
}

one_line() {
  cat >"$1/sources.list" <<'X'
# See sources.list(5)
deb http://deb.debian.org/debian bookworm main non-free-firmware
deb http://deb.debian.org/debian-security/ bookworm-security main
deb http://deb.debian.org/debian bookworm-updates main
X
}
case_ one_line 'Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main'

# As a fresh Debian 12 image has it: deb822, security in the same file, a
# foreign repository and a file apt does not read beside it.
deb822() {
  cat >"$1/sources.list.d/debian.sources" <<'X'
Types: deb
# http://snapshot.debian.org/archive/debian/20250520T000000Z
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
X
  printf 'Types: deb\nURIs: https://deb.nodesource.com/node_20.x\nSuites: nodistro\nComponents: main\n' \
    >"$1/sources.list.d/nodesource.sources"
  echo 'deb https://elsewhere.example/debian bookworm main' >"$1/sources.list.d/old.list.disabled"
}
case_ deb822 'Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg'

# A machine behind its own mirror: options in brackets, the public mirror
# commented out.
private_mirror() {
  cat >"$1/sources.list" <<'X'
#deb http://deb.debian.org/debian bookworm main
deb [ arch=amd64,i386 signed-by=/etc/apt/keyrings/corp.gpg ] https://mirror.corp.example/debian/ bookworm main contrib
X
}
case_ private_mirror 'Types: deb-src
URIs: https://mirror.corp.example/debian/
Suites: bookworm
Components: main
Signed-By: /etc/apt/keyrings/corp.gpg'

# deb822 behind a mirror: a disabled entry first, two URIs, an inline key;
# an older entry of setup.sh's naming the public mirror does not count.
private_deb822() {
  cat >"$1/sources.list.d/corp.sources" <<'X'
Enabled: no
Types: deb
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main

Types: deb deb-i386
URIs: http://a.corp.example/debian
 http://b.corp.example/debian
Suites: bookworm
Components: contrib main
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mQINBGPL
 -----END PGP PUBLIC KEY BLOCK-----
X
  printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: bookworm\nComponents: main\n' \
    >"$1/sources.list.d/bookworm-src.sources"
}
case_ private_deb822 'Types: deb-src
URIs: http://a.corp.example/debian http://b.corp.example/debian
Suites: bookworm
Components: main
Signed-By: 
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mQINBGPL
 -----END PGP PUBLIC KEY BLOCK-----' --skip /etc/apt/sources.list.d/bookworm-src.sources

# The machine's own deb-src entry is enough: nothing to write.
has_deb_src() {
  printf 'deb http://mirror.example/debian bookworm main\ndeb-src http://mirror.example/debian bookworm main\n' >"$1/sources.list"
}
case_ has_deb_src ''

only_security() { echo 'deb http://deb.debian.org/debian-security bookworm-security main' >"$1/sources.list"; }
case_ only_security "error: no enabled deb entry for 'bookworm'"

no_sources() { :; }
case_ no_sources 'error: no apt sources'

[ $fail = 0 ] && echo "deb-src: all cases pass"
exit $fail
