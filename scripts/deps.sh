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

# What the browser test of qeb-web's page runs inside the page: axe-core,
# pinned by unittests/web/axe/package-lock.json, installed by npm (with
# Debian's Node.js when the machine has no npm of its own). Installed again
# only when the lock names another version than the one in node_modules.
qeb_install_page_checks() {
  local dir=$1/unittests/web/axe
  command -v npm >/dev/null 2>&1 || qeb_install_missing nodejs npm
  if ! node -e '
      const lock = require(process.argv[1] + "/package-lock.json").packages["node_modules/axe-core"].version;
      process.exit(require(process.argv[1] + "/node_modules/axe-core/package.json").version === lock ? 0 : 1);
    ' "$dir" 2>/dev/null; then
    echo "Installing axe-core (npm ci in $dir)"
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
  fi
}
