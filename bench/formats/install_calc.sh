#!/usr/bin/env bash
# Installs Debian's spreadsheet program used as the black-box peer of the
# number-format differential run (bench/formats/differential.sh). Not part of
# scripts/setup or CI: only that run needs it.
set -euo pipefail
if command -v soffice >/dev/null 2>&1; then exit 0; fi
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends libreoffice-calc >/dev/null
command -v soffice
