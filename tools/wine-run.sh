#!/usr/bin/env bash
# Runs a Windows program under Wine the way the tests need it: a prefix of
# its own inside the build tree, the Japanese ANSI code page (932), no
# prompts to install .NET or HTML engines, and the test display.
here=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$here/build/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml="}
# DISPLAY as the caller has it (tools/display.sh starts one of its own).
# LC_ALL only for Wine: the ANSI code page 932 follows it.
exec env LC_ALL=ja_JP.UTF-8 wine "$@"
