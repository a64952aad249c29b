# Sourced by ./check and ./run-example: makes sure the Debian packages that
# the build and the tests need are installed. As root it installs the missing
# ones itself; otherwise it prints the apt-get line to run and exits.
build_packages=(cmake g++ make libgtest-dev libxml2-utils)

install_build_packages() {
  local package missing=()
  for package in "${build_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  if [ "$(id -u)" -eq 0 ]; then
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
  else
    echo "Missing packages: ${missing[*]}" >&2
    echo "Install them with: sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
}
