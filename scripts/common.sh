# Shared by ./run and ./test: what the project needs from Debian, and the
# private Wine prefix. Sourced, not run.

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
NATIVE_BUILD="$ROOT/build/native"
TSAN_BUILD="$ROOT/build/tsan"
ASAN_BUILD="$ROOT/build/asan"
FUZZ_BUILD="$ROOT/build/fuzz"
FUZZ_TARGETS="filter_callback ts_reader render ttxdump"
WIN32_BUILD="$ROOT/build/win32"
export WINEPREFIX="$ROOT/build/wineprefix"
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

NATIVE_PACKAGES="cmake g++ make libgtest-dev libbenchmark-dev clang libclang-rt-14-dev libstb-dev libfreetype-dev fonts-dejavu-core"
WIN32_PACKAGES="g++-mingw-w64-i686-posix wine wine32:i386 fonts-wine xvfb xauth imagemagick fonts-dejavu-core fonts-liberation fonts-noto-core"
# The tray icon's test: an XEmbed tray, X input, and reading X windows back.
WIN32_PACKAGES="$WIN32_PACKAGES trayer xdotool x11-utils"
# The window manager test: a window manager with a taskbar, and setting window states.
WIN32_PACKAGES="$WIN32_PACKAGES jwm wmctrl"

package_installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

# Installs what is missing when run as root; otherwise names the command.
ensure_packages() {
  local missing="" pkg
  for pkg in $NATIVE_PACKAGES $WIN32_PACKAGES; do
    package_installed "$pkg" || missing="$missing $pkg"
  done
  [ -z "$missing" ] && return 0
  local needs_i386=""
  dpkg --print-foreign-architectures | grep -qx i386 || needs_i386="dpkg --add-architecture i386 && "
  local command="${needs_i386}apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends$missing"
  if [ "$(id -u)" -ne 0 ]; then
    # Without sudo (a plain Debian install has none), su asks for root's password.
    local as_root="su -c"
    command -v sudo >/dev/null 2>&1 && as_root="sudo sh -c"
    echo "Missing packages:$missing" >&2
    echo "Install them with:" >&2
    echo "  $as_root '$command'" >&2
    exit 1
  fi
  echo "Installing:$missing"
  sh -c "$command" || { echo "package installation failed" >&2; exit 1; }
}

JOBS=$(nproc 2>/dev/null || echo 2)

# Everything of build/native: core, tools, unit tests, benchmarks.
build_native() {
  cmake -S "$ROOT" -B "$NATIVE_BUILD" -DCMAKE_BUILD_TYPE=Release >/dev/null &&
    cmake --build "$NATIVE_BUILD" -j"$JOBS"
}

configure_win32() {
  cmake -S "$ROOT" -B "$WIN32_BUILD" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-i686.cmake" >/dev/null
}

# Everything of build/win32: the DLL, the host, the integration tests.
build_win32() {
  configure_win32 && cmake --build "$WIN32_BUILD" -j"$JOBS"
}

# What ./run plays: the DLL and the stand-in host (the demo stream is committed).
build_for_run() {
  configure_win32 && cmake --build "$WIN32_BUILD" -j"$JOBS" --target OrvaneTTX mdapi-host
}

# The unit tests once more under a sanitizer: ThreadSanitizer for the filter
# thread against the user-interface thread, AddressSanitizer with
# UndefinedBehaviorSanitizer for every byte the stream can reach.
#   build_sanitized DIR thread|address
build_sanitized() {
  cmake -S "$ROOT" -B "$1" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_SANITIZE="$2" \
    -DORVANE_BUILD_BENCH=OFF >/dev/null &&
    cmake --build "$1" -j"$JOBS" --target unit_tests
}

# The libFuzzer targets, built with clang.
build_fuzz() {
  CC=clang CXX=clang++ cmake -S "$ROOT" -B "$FUZZ_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORVANE_FUZZ=ON -DORVANE_BUILD_TESTS=OFF -DORVANE_BUILD_BENCH=OFF >/dev/null &&
    cmake --build "$FUZZ_BUILD" -j"$JOBS" --target $(for t in $FUZZ_TARGETS; do printf '%s_fuzzer ' "$t"; done)
}

# Runs of each target in the smoke run: the deep ones take longer an input.
fuzz_runs() {
  case "$1" in
    render) echo 3000 ;;
    ttxdump) echo 6000 ;;
    ts_reader) echo 10000 ;;
    *) echo 20000 ;;
  esac
}

# A bounded, repeatable run of each target over a copy of its seeds, the
# targets side by side (each is one process).
run_fuzz_smoke() {
  local target status=0
  local -A pids=()
  for target in $FUZZ_TARGETS; do
    rm -rf "$FUZZ_BUILD/corpus-$target" && cp -r "$ROOT/fuzz/corpus/$target" "$FUZZ_BUILD/corpus-$target"
    "$FUZZ_BUILD/bin/${target}_fuzzer" -runs="$(fuzz_runs "$target")" -seed=1 -max_len=65536 \
      "$FUZZ_BUILD/corpus-$target" >"$FUZZ_BUILD/$target.log" 2>&1 &
    pids[$target]=$!
  done
  for target in $FUZZ_TARGETS; do
    if wait "${pids[$target]}"; then
      echo "fuzz $target: $(tail -n 1 "$FUZZ_BUILD/$target.log")"
    else
      echo "fuzz $target FAILED:"; tail -n 40 "$FUZZ_BUILD/$target.log"; status=1
    fi
  done
  return $status
}

# First start of Wine in a new prefix takes a while: once per prefix.
ensure_wineprefix() {
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "Creating the Wine prefix in $WINEPREFIX (first start of Wine takes a while)"
    mkdir -p "$WINEPREFIX"
    xvfb-run -a wineboot -i >/dev/null 2>&1
    wineserver -w
  fi
}

# Wine's own faces (Marlett draws the caption buttons) where this Wine build
# looks for them: the prefix's Fonts folder.
ensure_wine_fonts() {
  local fonts="$WINEPREFIX/drive_c/windows/Fonts"
  [ -f "$fonts/marlett.ttf" ] && return 0
  mkdir -p "$fonts" && cp -n /usr/share/wine/fonts/*.ttf "$fonts/" 2>/dev/null
  return 0
}

# Faces the plug-in asks for that Wine does not have: without a replacement
# Wine falls back on a proportional face, and a page's wide letters then run
# into the next cell.
FONT_REPLACEMENTS="Courier New=Liberation Mono|Arial=Liberation Sans|Times New Roman=Liberation Serif|Lucida Sans Unicode=DejaVu Sans"

ensure_font_replacements() {
  grep -q '"Courier New"="Liberation Mono"' "$WINEPREFIX/user.reg" 2>/dev/null && return 0
  local key='HKCU\Software\Wine\Fonts\Replacements' commands="" pair
  local IFS='|'
  for pair in $FONT_REPLACEMENTS; do
    commands="$commands wine reg add '$key' /v '${pair%%=*}' /d '${pair#*=}' /f;"
  done
  unset IFS
  local run=""
  [ -z "${DISPLAY:-}" ] && run="xvfb-run -a"
  $run sh -c "$commands wineserver -w" >/dev/null 2>&1
}

# Xvfb has no window manager: let Wine draw its own frames and manage focus
# itself there (hiding a managed window otherwise waits seconds for one).
# With a real desktop the desktop's window manager takes over again.
# Usage: use_window_manager yes|no
use_window_manager() {
  local value=Y
  [ "$1" = no ] && value=N
  local key='HKCU\Software\Wine\X11 Driver'
  if grep -q "\"Managed\"=\"$value\"" "$WINEPREFIX/user.reg" 2>/dev/null; then return 0; fi
  # Wine started without a display would keep a display-less desktop for the
  # processes after it: give it one.
  local run=""
  [ -z "${DISPLAY:-}" ] && run="xvfb-run -a"
  $run sh -c "wine reg add '$key' /v Managed /d $value /f && wine reg add '$key' /v Decorated /d $value /f; wineserver -w" >/dev/null 2>&1
}
