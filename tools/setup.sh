#!/usr/bin/env bash
# Installs what the builds and tests need on a Debian 12 machine, skipping
# what is already there. Run as root (CI is root); safe to run again.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)

native_pkgs=(g++ cmake ninja-build googletest libbenchmark-dev liblua5.1-0-dev lua5.1 dpkg-dev
             clang libfuzzer-14-dev libstb-dev libpng-dev zip unzip python3)
cross_pkgs=(g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix mingw-w64-i686-dev binutils-mingw-w64-i686
            g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev binutils-mingw-w64-x86-64
            wine wine32:i386 wine64 xvfb xauth x11-utils
            locales fonts-wine fonts-ipafont-gothic fonts-liberation fonts-dejavu-core)

missing() {
  local p out=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || out+=("$p")
  done
  echo "${out[@]:-}"
}

need_i386=0
dpkg --print-foreign-architectures | grep -qx i386 || need_i386=1
want=$(missing "${native_pkgs[@]}" "${cross_pkgs[@]}")

# Lua 5.1's source for the Windows build of lua51.dll comes from Debian,
# through the mirror this machine's apt already uses (deb-src.sh reads it):
# an entry of ours only when the machine has none, rewritten when it no
# longer matches the machine's own. Not needed once Lua is built.
lua_win="$here/.deps/lua51-win32"
src_list=/etc/apt/sources.list.d/bookworm-src.sources
need_src=0
if [ ! -f "$lua_win/lua51.dll" ] || [ ! -f "$lua_win/lua.exe" ]; then
  src_entry=$(bash "$here/tools/deb-src.sh" --suite bookworm --skip "$src_list") || exit 1
  if [ -n "$src_entry" ] && [ "$(cat "$src_list" 2>/dev/null)" != "$src_entry" ]; then need_src=1; fi
fi

if [ -n "$want" ] || [ $need_i386 = 1 ] || [ $need_src = 1 ]; then
  if [ "$(id -u)" != 0 ]; then
    echo "setup: missing: ${want:-no packages}$([ $need_i386 = 1 ] && echo ', the i386 architecture')$([ $need_src = 1 ] && echo ', the deb-src entry for lua5.1'); run as root to install them" >&2
    exit 1
  fi
  [ $need_i386 = 1 ] && dpkg --add-architecture i386
  [ $need_src = 1 ] && printf '%s\n' "$src_entry" > "$src_list"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq || true
  if [ -n "$want" ] && ! apt-get install -y -qq --no-install-recommends $want >/tmp/setup-apt.log 2>&1; then
    tail -n 20 /tmp/setup-apt.log >&2
    echo "setup: could not install: $(missing $want)" >&2
    exit 1
  fi
fi

left=$(missing "${native_pkgs[@]}" "${cross_pkgs[@]}")
if [ -n "$left" ]; then
  echo "setup: still missing: $left" >&2
  exit 1
fi

# The Japanese locale the Wine runs use (LC_ALL=ja_JP.UTF-8 gives Wine the
# ANSI code page 932): Debian does not generate it by default, and without
# it the Unix side cannot convert non-ASCII arguments and file names, which
# then reach Windows programs with their high bits lost.
if ! locale -a 2>/dev/null | grep -qix 'ja_JP\.utf-\{0,1\}8'; then
  if [ "$(id -u)" != 0 ]; then
    echo "setup: the locale ja_JP.UTF-8 is not generated; run as root to generate it" >&2
    exit 1
  fi
  sed -i 's/^# *\(ja_JP\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -qx 'ja_JP.UTF-8 UTF-8' /etc/locale.gen || echo 'ja_JP.UTF-8 UTF-8' >> /etc/locale.gen
  locale-gen >/tmp/setup-locale.log 2>&1 || { tail -n 5 /tmp/setup-locale.log >&2; echo "setup: locale-gen failed" >&2; exit 1; }
  locale -a 2>/dev/null | grep -qix 'ja_JP\.utf-\{0,1\}8' || { echo "setup: ja_JP.UTF-8 still missing after locale-gen" >&2; exit 1; }
fi

# Lua 5.1.5 for Windows (lua51.dll, lua.exe, import library), built once into .deps/.
if [ ! -f "$lua_win/lua51.dll" ] || [ ! -f "$lua_win/lua.exe" ]; then
  work=$(mktemp -d)
  ( cd "$work" && apt-get source --download-only lua5.1 >/dev/null 2>&1 ) || {
    echo "setup: could not fetch the lua5.1 source package (is the deb-src entry there?)" >&2; exit 1; }
  tar -xzf "$work"/lua5.1_5.1.5.orig.tar.gz -C "$work"
  make -C "$work"/lua-5.1.5/src mingw CC="i686-w64-mingw32-gcc-posix -static-libgcc" \
    AR="i686-w64-mingw32-ar rcu" RANLIB=i686-w64-mingw32-ranlib >"$work/make.log" 2>&1 || {
    tail -n 20 "$work/make.log" >&2; echo "setup: building Lua for Windows failed" >&2; exit 1; }
  mkdir -p "$lua_win/include"
  cp "$work"/lua-5.1.5/src/{lua51.dll,lua.exe} "$lua_win/"
  cp "$work"/lua-5.1.5/src/{lua.h,luaconf.h,lualib.h,lauxlib.h} "$lua_win/include/"
  rm -rf "$work"
fi
echo "setup: ok"
