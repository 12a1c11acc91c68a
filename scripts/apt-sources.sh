#!/usr/bin/env bash
# Writes apt source entries derived from the system's own: the same archives,
# suites, components and keyrings as the binary entries of this release that
# apt already uses, so that the project names no package host of its own.
#   apt-sources.sh source       a source (deb-src) twin of each entry
#   apt-sources.sh backports    the release's backports suite, from the
#                               archive that serves the release itself
#   apt-sources.sh binary       the entries as they are (for a private apt)
# Reads /etc/apt/sources.list and sources.list.d/ (both formats), or the
# files given in APT_SOURCES_FILES (for tests). Fails when none is found.
set -euo pipefail
what=${1:?usage: apt-sources.sh source|backports|binary}
codename=${APT_SOURCES_CODENAME:-$(. /etc/os-release && echo "$VERSION_CODENAME")}
if [ -n "${APT_SOURCES_FILES:-}" ]; then
    read -r -a files <<<"$APT_SOURCES_FILES"
else
    files=()
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] && files+=("$file")
    done
fi
[ ${#files[@]} -gt 0 ] || { echo "apt-sources.sh: apt has no sources" >&2; exit 1; }

# One line per enabled binary entry and suite: URI, suite, components and
# keyring, separated by tabs ("-" for no keyring).
entries()
{
    local file
    for file in "${files[@]}"; do
        case $file in
        *.sources)
            awk '
            function flush() {
                if (types ~ /(^| )deb( |$)/ && enabled != "no")
                    for (u = 1; u <= nu; u++)
                        for (s = 1; s <= ns; s++)
                            print uri[u] "\t" suite[s] "\t" components "\t" (signed == "" ? "-" : signed)
                types = ""; enabled = ""; components = ""; signed = ""; nu = 0; ns = 0; field = ""
            }
            /^[ \t]*#/ { next }
            /^[ \t]*$/ { flush(); next }
            /^[ \t]/ { next }  # a continued value: an embedded key is not carried over
            {
                field = tolower(substr($0, 1, index($0, ":") - 1))
                value = substr($0, index($0, ":") + 1)
                gsub(/^[ \t]+|[ \t]+$/, "", value)
                if (field == "types") types = value
                else if (field == "enabled") enabled = tolower(value)
                else if (field == "uris") nu = split(value, uri, /[ \t]+/)
                else if (field == "suites") ns = split(value, suite, /[ \t]+/)
                else if (field == "components") components = value
                else if (field == "signed-by" && value !~ /^-----BEGIN/) signed = value
            }
            END { flush() }' "$file"
            ;;
        *)
            awk '
            /^[ \t]*deb[ \t]/ {
                sub(/#.*/, "")
                gsub(/^[ \t]+|[ \t]+$/, "")
                signed = "-"
                line = $0
                if (match(line, /\[[^]]*\]/)) {
                    options = substr(line, RSTART + 1, RLENGTH - 2)
                    line = substr(line, 1, RSTART - 1) substr(line, RSTART + RLENGTH)
                    n = split(options, option, /[ \t]+/)
                    for (i = 1; i <= n; i++)
                        if (option[i] ~ /^signed-by=/) signed = substr(option[i], 11)
                }
                n = split(line, word, /[ \t]+/)
                components = ""
                for (i = 4; i <= n; i++) components = components (components == "" ? "" : " ") word[i]
                print word[2] "\t" word[3] "\t" components "\t" signed
            }' "$file"
            ;;
        esac
    done
}

# Only the entries of this release (its own suite, -updates, -security, …):
# other archives may have no sources and nothing for another architecture.
release_entries()
{
    entries | awk -F '\t' -v codename="$codename" '$2 == codename || index($2, codename "-") == 1' | awk '!seen[$0]++'
}

stanza()
{
    local type=$1 uri=$2 suite=$3 components=$4 signed=$5
    echo "Types: $type"
    echo "URIs: $uri"
    echo "Suites: $suite"
    echo "Components: $components"
    [ "$signed" = "-" ] || echo "Signed-By: $signed"
    echo
}

found=0
case $what in
source | binary)
    type=deb-src
    [ "$what" = binary ] && type=deb
    while IFS=$'\t' read -r uri suite components signed; do
        stanza "$type" "$uri" "$suite" "$components" "$signed"
        found=1
    done < <(release_entries)
    ;;
backports)
    while IFS=$'\t' read -r uri suite components signed; do
        [ "$suite" = "$codename" ] || continue
        stanza deb "$uri" "$codename-backports" "$components" "$signed"
        found=1
    done < <(release_entries)
    ;;
*)
    echo "usage: apt-sources.sh source|backports|binary" >&2
    exit 2
    ;;
esac
[ $found -eq 1 ] || { echo "apt-sources.sh: apt has no entry for $codename" >&2; exit 1; }
