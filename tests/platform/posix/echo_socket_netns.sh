#!/usr/bin/env bash
# The unprivileged echo socket is often closed to every group (ping_group_range "1 0"), so the
# normal run skips it. Here it runs in a network namespace of its own, whose range we may open.
# Usage: echo_socket_netns.sh PLATFORM_TESTS
set -euo pipefail
tests=$1
if [ -z "${DELVORIN_ECHO_NAMESPACE:-}" ]; then
  if [ "$(id -u)" -ne 0 ] || ! unshare --net true 2>/dev/null; then
    echo "SKIP: a network namespace of its own needs root"
    exit 0
  fi
  DELVORIN_ECHO_NAMESPACE=1 exec unshare --net bash "$0" "$@"
fi
# A sandbox may allow the namespace but not these two; then there is nothing to prove here.
if ! ip link set lo up 2>/dev/null || ! echo "0 2147483647" 2>/dev/null >/proc/sys/net/ipv4/ping_group_range; then
  echo "SKIP: this sandbox does not let the namespace's loopback or group range be set"
  exit 0
fi
output=$("$tests" --gtest_filter='Ways/EachWay.AnswersOnLoopbackOrCannotStart/EchoSocket:IcmpEcho.*' 2>&1) || {
  echo "$output"
  exit 1
}
echo "$output"
# Here the echo socket must really have answered, not been skipped.
if grep -q '\[  SKIPPED \]' <<<"$output"; then
  echo "FAIL: the echo socket could not be opened even with the group range open"
  exit 1
fi
