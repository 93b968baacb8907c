#!/usr/bin/env bash
# Builds the Debian package from the build tree into a folder of its own and checks it as a Debian
# user's tools would: lintian without an error or a warning, a manual page man reads without a
# warning, the changelog of the package's own version, and the dependencies the program needs at
# run time although no library names them.
# Usage: check_package.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -G DEB --config CPackConfig.cmake -B "$work" >"$work/cpack.log" 2>&1) || {
  cat "$work/cpack.log" >&2
  exit 1
}
deb=("$work"/delvorin_"$version"_*.deb)
[ -f "${deb[0]}" ] || { echo "no package delvorin_${version}_*.deb" >&2; exit 1; }

status=0
if ! report=$(lintian --fail-on error,warning "${deb[0]}" 2>&1); then
  echo "FAIL: lintian reports an error or a warning:" >&2
  echo "$report" >&2
  status=1
fi

mkdir "$work/root"
dpkg-deb -x "${deb[0]}" "$work/root"
page="$work/root/usr/share/man/man1/delvorin.1.gz"
if ! warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || [ -n "$warnings" ]; then
  echo "FAIL: the manual page: $warnings" >&2
  status=1
fi
for key in Security CertificateSHA256 delvorin.conf maillog.txt /etc/xdg/autostart; do
  if ! LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$page" 2>/dev/null | grep -qF -- "$key"; then
    echo "FAIL: the manual page says nothing of $key" >&2
    status=1
  fi
done
first=$(zcat "$work/root/usr/share/doc/delvorin/changelog.gz" | head -n 1)
if [ "$first" != "delvorin ($version) unstable; urgency=medium" ]; then
  echo "FAIL: the changelog begins \"$first\", not with version $version" >&2
  status=1
fi
depends=$(dpkg-deb -f "${deb[0]}" Depends)
for needed in qt6-qpa-plugins qt6-translations-l10n; do
  case ", $depends," in
    *", $needed,"*) ;;
    *) echo "FAIL: Depends lacks $needed: $depends" >&2; status=1 ;;
  esac
done
exit $status
