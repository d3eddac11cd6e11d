# Installs the Debian packages named as arguments when any is missing.
# Sourced by run.sh and test.sh.
qeb_install_missing() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

QEB_BUILD_PACKAGES=(g++ cmake ninja-build pkg-config libncurses-dev libcli11-dev libtomlplusplus-dev libpugixml-dev libboost-dev)
QEB_TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev libsqlite3-dev tmux locales dpkg-dev man-db lintian chromium imagemagick nlohmann-json3-dev libvterm-dev)
