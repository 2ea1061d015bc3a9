# Sourced by ./play and ./test: makes sure this Debian machine has what the build needs.
# As root it installs what is missing; otherwise it prints the command and stops.

LS_PACKAGES=(
  g++ cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libcurl4-openssl-dev libssl-dev libicu-dev
  nlohmann-json3-dev libcpp-httplib-dev rapidjson-dev libabsl-dev
  libpng-dev
  libfreetype-dev fonts-dejavu-core
  libbullet-dev libsndfile1-dev
  libimgui-dev
  libsdl2-dev libgl-dev libgl1-mesa-dri
  # The window's tests draw under an X server of their own with Mesa's software renderer.
  xvfb xauth
)
# clang brings libFuzzer for the fuzz targets; the build goes on without it.
LS_OPTIONAL_PACKAGES=(clang libclang-rt-dev)

ls_missing_packages() {
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || printf '%s\n' "$pkg"
  done
}

ls_setup() {
  local missing
  mapfile -t missing < <(ls_missing_packages "${LS_PACKAGES[@]}" "${LS_OPTIONAL_PACKAGES[@]}")
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing Debian packages. Install them with:" >&2
    echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

ls_jobs() { nproc 2>/dev/null || echo 8; }
