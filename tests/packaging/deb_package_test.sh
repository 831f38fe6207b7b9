#!/bin/bash
# Builds the .deb into a scratch folder and checks its control data and file list: the
# programs and data under /opt, Data/ links to Debian's own libraries (not copies), the
# command on the PATH, man pages, completion, copyright and changelog, desktop entry, icons and
# AppStream metainfo, Debian's FFmpeg, SDL and Qt as dependencies, and lintian's errors.
# Usage: deb_package_test.sh CPackConfig.cmake
set -u
config=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cpack -G DEB --config "$config" -B "$work" >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log"
    echo "FAIL: cpack"
    exit 1
}
deb=$(ls "$work"/*.deb 2>/dev/null | head -1)
[[ -f $deb ]] || { echo "FAIL: no .deb written"; exit 1; }

dpkg-deb -c "$deb" | awk '{ $1=$2=$3=$4=$5=""; sub(/^ +/, ""); print }' >"$work/list"
dpkg-deb -f "$deb" Depends >"$work/depends"
prefix="./opt/Tirelcraft Digital Studio/Tirel Stampora Pro"

for f in Stampora stampora-cli Data/libffpack.so Data/OldFilm.Dat Complete.wav Help.html \
    Example/; do
    grep -qxF "$prefix/$f" "$work/list" || fail "$f is missing"
done
for lib in libavutil.so.57 libswresample.so.4 libswscale.so.6 libavcodec.so.59 \
    libavformat.so.59 libavfilter.so.8 libavdevice.so.59 libSDL2-2.0.so.0; do
    grep -qE "^$prefix/Data/$lib -> /usr/lib/[^ ]+/$lib\$" "$work/list" ||
        fail "Data/$lib is not a link to Debian's file"
done
for f in "./usr/bin/stampora-cli -> /opt/Tirelcraft Digital Studio/Tirel Stampora Pro/stampora-cli" \
    ./usr/share/man/man1/stampora-cli.1.gz \
    ./usr/share/bash-completion/completions/stampora-cli \
    ./usr/share/doc/tirel-stampora-pro/batch.md \
    ./usr/share/tirel-stampora-pro/batch/burn-one.sh \
    ./usr/share/man/man1/Stampora.1.gz \
    ./usr/share/doc/tirel-stampora-pro/copyright \
    ./usr/share/doc/tirel-stampora-pro/changelog.gz \
    ./usr/share/metainfo/tirel-stampora-pro.metainfo.xml \
    ./usr/share/applications/tirel-stampora-pro.desktop; do
    grep -qxF "$f" "$work/list" || fail "$f is missing"
done
for size in 16 22 24 32 48 64 128 256 512; do
    grep -qxF "./usr/share/icons/hicolor/${size}x${size}/apps/tirel-stampora-pro.png" "$work/list" ||
        fail "the ${size}x${size} icon is missing"
done
for p in libavcodec59 libavformat59 libswscale6 libsdl2-2.0-0 libqt6widgets6 qt6-qpa-plugins \
    qt6-image-formats-plugins; do
    grep -qw -- "$p" "$work/depends" || fail "does not depend on $p"
done

# The desktop entry starts the installed window and names the installed icon.
dpkg-deb -x "$deb" "$work/root"
entry="$work/root/usr/share/applications/tirel-stampora-pro.desktop"
grep -qxF 'Exec="/opt/Tirelcraft Digital Studio/Tirel Stampora Pro/Stampora" %F' "$entry" ||
    fail "the desktop entry does not start the installed program with the files it is given"
grep -qxF 'Icon=tirel-stampora-pro' "$entry" || fail "the desktop entry names another icon"
grep -qxF 'StartupWMClass=Stampora' "$entry" || fail "the desktop entry names no window class"
grep -qE '^MimeType=(.*;)?video/mp4;' "$entry" || fail "the desktop entry offers no video types"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$entry" || fail "the desktop entry does not validate"
fi
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net --pedantic \
        "$work/root/usr/share/metainfo/tirel-stampora-pro.metainfo.xml" >"$work/appstream" 2>&1 ||
        { cat "$work/appstream"; fail "the metainfo does not validate"; }
fi

# Lintian's errors, but for the one that installing under /opt brings with every file.
if command -v lintian >/dev/null; then
    lintian --tag-display-limit 0 "$deb" 2>/dev/null | grep '^E:' |
        grep -v ' dir-or-file-in-opt ' >"$work/lintian"
    [[ -s $work/lintian ]] && { cat "$work/lintian"; fail "lintian reports errors"; }
fi

if ((failures)); then
    echo "$failures failure(s)"
    exit 1
fi
echo "package $(basename "$deb") holds what it should"
