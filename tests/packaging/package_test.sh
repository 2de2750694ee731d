#!/usr/bin/env bash
# Packages the build tree's game as a .deb, unpacks it into a temporary root with dpkg -x and
# plays it there headless: the installed binary must find its installed data, not the build's.
#   tests/packaging/package_test.sh BUILD_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/kestrune-package.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "package test: $*" >&2
  exit 1
}

cpack --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
shopt -s nullglob
debs=("$scratch"/out/kestrune_*_"$(dpkg --print-architecture)".deb)
(( ${#debs[@]} == 1 )) || fail "expected one kestrune_VERSION_ARCH.deb, found: ${debs[*]:-none}"
deb="${debs[0]}"
version="$(dpkg-deb -f "$deb" Version)"
[[ "$(basename "$deb")" == "kestrune_${version}_$(dpkg --print-architecture).deb" ]] || fail "file name $deb"
depends="$(dpkg-deb -f "$deb" Depends)"
for library in libsdl2 libsqlite3 libcurl libc6 fonts-wqy-microhei; do
  [[ "$depends" == *"$library"* ]] || fail "Depends lacks $library: $depends"
done

root="$scratch/root"
dpkg -x "$deb" "$root"
share="$root/usr/share"
for file in "$root/usr/games/kestrune" "$share/kestrune/tunnel/level.toml" "$share/kestrune/config.example.toml" \
  "$share/applications/kestrune.desktop" "$share/man/man6/kestrune.6.gz" "$share"/metainfo/*.metainfo.xml; do
  [[ -f "$file" ]] || fail "the package lacks ${file#"$root"}"
done
for size in 64 128 256 512; do
  png="$share/icons/hicolor/${size}x${size}/apps/kestrune.png"
  [[ -f "$png" ]] || fail "the package lacks the ${size} px icon"
  # A PNG's width and height are the big-endian words at bytes 16 and 20.
  read -r -a dims <<<"$(od -An -tu1 -j16 -N8 "$png")"
  width=$(( (dims[0] << 24) | (dims[1] << 16) | (dims[2] << 8) | dims[3] ))
  height=$(( (dims[4] << 24) | (dims[5] << 16) | (dims[6] << 8) | dims[7] ))
  (( width == size && height == size )) || fail "the ${size} px icon is ${width}x${height}"
done

# The desktop entry starts the installed binary with the installed icon.
grep -qx 'Exec=kestrune' "$share/applications/kestrune.desktop" || fail "the desktop entry does not start kestrune"
grep -qx 'Icon=kestrune' "$share/applications/kestrune.desktop" || fail "the desktop entry names another icon"
grep -q '<launchable type="desktop-id">kestrune.desktop</launchable>' "$share"/metainfo/*.metainfo.xml ||
  fail "the metainfo does not launch kestrune.desktop"

game="$root/usr/games/kestrune"
[[ "$("$game" --version)" == "kestrune $version (commit "*")" ]] || fail "--version says: $("$game" --version)"

mkdir -p "$scratch/data"
printf 'step 10\nsnapshot\nquit\n' |
  env -u KESTRUNE_ASSETS SDL_AUDIODRIVER=dummy "$game" --headless --console --data-dir "$scratch/data" \
    --config "$scratch/none.toml" >"$scratch/answers" 2>"$scratch/log" ||
  { cat "$scratch/log" >&2; fail "the installed game failed"; }
[[ "$(wc -l <"$scratch/answers")" -eq 3 ]] || fail "expected three answers: $(cat "$scratch/answers")"
grep -q '"frame":10' "$scratch/answers" || fail "no frame 10 in: $(head -n 1 "$scratch/answers")"
# Blocks only stream in when the level file was found and read.
grep -q '"blocks":[1-9]' "$scratch/answers" || { cat "$scratch/log" >&2; fail "no tunnel blocks: the level was not found"; }
if grep -q 'not found' "$scratch/log"; then cat "$scratch/log" >&2; fail "a data file was not found"; fi

# A plain `cmake --install` puts the binary in PREFIX/bin beside PREFIX/share/kestrune, and it plays too.
prefix="$scratch/prefix"
cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1 || { cat "$scratch/install.log" >&2; fail "cmake --install failed"; }
[[ -x "$prefix/bin/kestrune" && ! -e "$prefix/games" ]] || fail "cmake --install put the binary elsewhere than bin/"
printf 'step 10\nsnapshot\nquit\n' |
  env -u KESTRUNE_ASSETS SDL_AUDIODRIVER=dummy "$prefix/bin/kestrune" --headless --console --data-dir "$scratch/data2" \
    --config "$scratch/none.toml" >"$scratch/answers2" 2>"$scratch/log2" || { cat "$scratch/log2" >&2; fail "the game installed by cmake --install failed"; }
grep -q '"blocks":[1-9]' "$scratch/answers2" || { cat "$scratch/log2" >&2; fail "the game installed by cmake --install did not find its level"; }

# --write-config copies the shipped example to the settings path, and never over a file.
config="$scratch/xdg/kestrune/config.toml"
XDG_CONFIG_HOME="$scratch/xdg" "$game" --write-config >/dev/null 2>"$scratch/write.log" ||
  { cat "$scratch/write.log" >&2; fail "--write-config failed"; }
cmp -s "$config" "$share/kestrune/config.example.toml" || fail "--write-config did not write the example"
echo 'edited = true' >>"$config"
cp "$config" "$scratch/edited.toml"
if XDG_CONFIG_HOME="$scratch/xdg" "$game" --write-config >/dev/null 2>&1; then
  fail "--write-config claimed success over an existing file"
fi
cmp -s "$config" "$scratch/edited.toml" || fail "--write-config replaced the player's settings"
echo "package test: $(basename "$deb") installs and plays"
