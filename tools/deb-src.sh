#!/usr/bin/env bash
# deb-src.sh [--root DIR] [--suite NAME] [--skip FILE]
# Prints the deb-src entry (deb822) that lets apt-get fetch Debian's source
# packages from the mirror this machine already uses: the URIs, suite and
# keyring of its main Debian entry (the first enabled `deb` entry of the
# suite with the component main), in /etc/apt/sources.list (one-line
# format) or /etc/apt/sources.list.d/*.list / *.sources (deb822).
# Prints nothing when a deb-src entry for the suite's main is already there.
#
#   --root DIR   read DIR/etc/apt/... instead of /etc/apt/... (for tests)
#   --suite NAME the release (default: VERSION_CODENAME of etc/os-release,
#                else bookworm)
#   --skip FILE  a sources file to leave out (the one setup.sh writes, so
#                an entry of ours never counts as the machine's own)
#
# No main entry: one line on stderr, exit 1.
set -euo pipefail
root= suite= skip=
while [ $# -gt 0 ]; do
  case $1 in
    --root) root=${2%/}; shift 2 ;;
    --suite) suite=$2; shift 2 ;;
    --skip) skip=$2; shift 2 ;;
    -h|--help) sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "deb-src: unknown option $1" >&2; exit 2 ;;
  esac
done
if [ -z "$suite" ]; then
  suite=$( (. "$root/etc/os-release" 2>/dev/null && echo "${VERSION_CODENAME:-}") || true)
  suite=${suite:-bookworm}
fi

# The files apt reads, in its order: sources.list, then the folder by name.
files=()
[ -f "$root/etc/apt/sources.list" ] && files+=("$root/etc/apt/sources.list")
for f in "$root"/etc/apt/sources.list.d/*; do
  case $f in *.list|*.sources) ;; *) continue ;; esac
  [ -f "$f" ] && [ "$f" != "$root$skip" ] && [ "$f" != "$skip" ] && files+=("$f")
done
[ ${#files[@]} -gt 0 ] || { echo "deb-src: no apt sources under ${root:-}/etc/apt" >&2; exit 1; }

# Every entry as one record: TYPES<TAB>URIS<TAB>SUITES<TAB>COMPONENTS<TAB>
# SIGNED-BY<TAB>TRUSTED, lists space-separated, a multi-line Signed-By (an
# inline key) with its lines joined by \n.
entries() {
  local f
  for f in "${files[@]}"; do
    case $f in
      *.sources) awk -v OFS='\t' '
        function flush() {
          if (types != "" && tolower(enabled) != "no") print types, uris, suites, comps, signed, trusted
          types = uris = suites = comps = signed = trusted = enabled = ""; field = ""
        }
        /^#/ { next }
        /^[ \t]*$/ { flush(); next }
        /^[ \t]/ {                        # a continuation line
          line = $0; sub(/^[ \t]+/, "", line)
          if (field == "signed-by") signed = signed "\\n" line
          else if (field == "uris") uris = uris " " line
          else if (field == "suites") suites = suites " " line
          else if (field == "components") comps = comps " " line
          next
        }
        {
          i = index($0, ":"); if (!i) next
          field = tolower(substr($0, 1, i - 1)); value = substr($0, i + 1)
          gsub(/^[ \t]+|[ \t]+$/, "", value)
          if (field == "types") types = value
          else if (field == "uris") uris = value
          else if (field == "suites") suites = value
          else if (field == "components") comps = value
          else if (field == "signed-by") signed = value
          else if (field == "trusted") trusted = value
          else if (field == "enabled") enabled = value
        }
        END { flush() }' "$f" ;;
      *) awk -v OFS='\t' '
        { sub(/#.*/, "") }
        NF < 3 { next }
        {
          type = $1; $1 = ""; rest = $0; signed = trusted = ""
          if (match(rest, /\[[^]]*\]/)) {   # [ option=value ... ]
            n = split(substr(rest, RSTART + 1, RLENGTH - 2), opts, /[ \t]+/)
            for (k = 1; k <= n; k++) {
              if (opts[k] ~ /^signed-by=/) signed = substr(opts[k], 11)
              else if (opts[k] ~ /^trusted=/) trusted = substr(opts[k], 9)
            }
            rest = substr(rest, 1, RSTART - 1) " " substr(rest, RSTART + RLENGTH)
          }
          n = split(rest, w, /[ \t]+/); m = 0
          for (k = 1; k <= n; k++) if (w[k] != "") word[++m] = w[k]
          if (m < 2) next
          comps = ""
          for (k = 3; k <= m; k++) comps = comps (k > 3 ? " " : "") word[k]
          print type, word[1], word[2], comps, signed, trusted
        }' "$f" ;;
    esac
  done
}

has() { case " $1 " in *" $2 "*) return 0 ;; esac; return 1; }

main=
while IFS=$'\t' read -r types uris suites comps signed trusted; do
  has "$suites" "$suite" && has "$comps" main || continue
  if has "$types" deb-src; then exit 0; fi          # already there
  if [ -z "$main" ] && has "$types" deb; then
    case $uris in cdrom:*) continue ;; esac
    main=$uris$'\t'$signed$'\t'$trusted
  fi
done < <(entries)
[ -n "$main" ] || { echo "deb-src: no enabled deb entry for '$suite' with component main in ${files[*]}" >&2; exit 1; }

IFS=$'\t' read -r uris signed trusted <<<"$main"
printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: main\n' "$uris" "$suite"
if [ -n "$signed" ]; then
  printf 'Signed-By: %s\n' "$(printf '%s' "$signed" | sed 's/\\n/\n /g')"
fi
[ -z "$trusted" ] || printf 'Trusted: %s\n' "$trusted"
