#!/usr/bin/env bash
# Runs a Windows program under Wine the way the tests need it: a prefix of
# its own inside the build tree, the Japanese ANSI code page (932), no
# prompts to install .NET or HTML engines, and the test display.
here=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$here/build/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml="}
export LC_ALL=ja_JP.UTF-8
export DISPLAY=${DISPLAY:-:77}
exec wine "$@"
