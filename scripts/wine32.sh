#!/usr/bin/env bash
# Sets up 32-bit Wine for the x86 Windows build: wine32.sh FOLDER
# This machine runs no 32-bit code natively, so the 32-bit Wine runs under
# user-mode emulation (qemu-i386). It is Debian's own wine32 of the same
# version as the system's wine64, fetched with an apt of its own (its own
# state, lists and cache; the i386 architecture; the archives and keyrings
# of the system's own sources) and unpacked into FOLDER/root. Nothing is
# installed into the system: no i386 architecture is added, so the
# system's wine64 keeps working. Fetched once; done again only when the
# system's Wine version or this script changes.
set -euo pipefail
folder=$(realpath -m "${1:?usage: wine32.sh FOLDER}")
here=$(cd "$(dirname "$0")" && pwd)
version=$(dpkg-query -W -f='${Version}' wine64)
recipe=$(sha1sum "$0" | cut -c1-12)
root=$folder/root
stamp=$root/.wine32-version
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$version $recipe" ]; then
    exit 0
fi
command -v qemu-i386 >/dev/null || { echo "wine32.sh: qemu-i386 is missing (scripts/setup.sh installs it)" >&2; exit 1; }

echo "Setting up 32-bit Wine $version in $root"
apt=$folder/apt
rm -rf "$apt" "$root"
mkdir -p "$apt/lists/partial" "$apt/archives/partial" "$apt/sources.list.d" "$apt/preferences.d" "$root"
: >"$apt/status"
"$here/apt-sources.sh" binary >"$apt/sources.list.d/release.sources"
cat >"$apt/apt.conf" <<CONF
APT::Architecture "i386";
APT::Architectures { "i386"; };
APT::Install-Recommends "false";
APT::Sandbox::User "root";
Dir::State "$apt";
Dir::State::lists "$apt/lists";
Dir::State::status "$apt/status";
Dir::Cache "$apt";
Dir::Cache::archives "$apt/archives";
Dir::Etc::SourceList "/dev/null";
Dir::Etc::SourceParts "$apt/sources.list.d";
Dir::Etc::Preferences "/dev/null";
Dir::Etc::PreferencesParts "$apt/preferences.d";
Dir::Log "$apt";
CONF
export APT_CONFIG=$apt/apt.conf
apt-get update -q >/dev/null
# Wine and the libraries that it loads at run time (fonts, X11) rather than
# links, which its package only recommends.
apt-get install -q -y --download-only "wine32=$version" "libwine=$version" \
    libfreetype6 libfontconfig1 libx11-6 libxext6 libxrender1 libxrandr2 libxi6 libxcursor1 libxfixes3 \
    libxinerama1 libxcomposite1 libgcc-s1 >/dev/null
for deb in "$apt"/archives/*.deb; do
    dpkg-deb -x "$deb" "$root"
done

# The emulator's loader finds the root's libraries through the root's own cache.
mkdir -p "$root/etc/ld.so.conf.d"
echo "include /etc/ld.so.conf.d/*.conf" >"$root/etc/ld.so.conf"
ldconfig -r "$root"
# Wine starts each new process by running its loader, which the kernel
# refuses: in its place a script that runs it under the emulator.
mv "$root/usr/lib/wine/wine" "$root/usr/lib/wine/wine.elf"
cat >"$root/usr/lib/wine/wine" <<SCRIPT
#!/bin/sh
exec qemu-i386 -L "$root" -0 "$root/usr/lib/wine/wine" "$root/usr/lib/wine/wine.elf" "\$@"
SCRIPT
chmod +x "$root/usr/lib/wine/wine"
rm -rf "$apt/archives"  # unpacked: the packages are not needed again
echo "$version $recipe" >"$stamp"
du -sh "$root" | sed 's/^/32-bit Wine: /'
