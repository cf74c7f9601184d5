# Shell functions shared by run.sh, test.sh and scripts/build.sh.

flash_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Under sudo, hands build/ back to the user who called sudo, so that the
# same user can later build there without sudo. Run on exit.
give_build_back() {
  if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_UID:-}" ] && [ -d "$flash_root/build" ]; then
    chown -R "$SUDO_UID:${SUDO_GID:-$SUDO_UID}" "$flash_root/build"
  fi
}
