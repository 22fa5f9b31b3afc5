#!/usr/bin/env bash
# Installs the build into TREE and checks the tree: every file in its place, run paths only
# relative to the files themselves, no fmt library needed by the host, and the tree moved
# elsewhere still running an example with the deliverables it carries.
# usage: install_tree_test.sh BUILD TREE SOURCE LIBDIR DELIVERABLE...
set -euo pipefail
build=$1 tree=$2 source=$3 libdir=$4
shift 4
fail() { echo "install_tree: $*" >&2; exit 1; }

rm -rf "$tree" "$tree-moved"
cmake --install "$build" --prefix "$tree" > /dev/null
for file in bin/trapeze "$libdir/libtrapeze.so" "$libdir/libtrapeze.a" include/trapeze.h \
            "$libdir/cmake/Trapeze/TrapezeConfig.cmake" "$libdir/cmake/Trapeze/TrapezeConfigVersion.cmake" \
            "$libdir/pkgconfig/trapeze.pc" share/doc/trapeze/README.md share/doc/trapeze/LICENSE \
            share/man/man1/trapeze.1 "$libdir/trapeze/libtrapeze-platform.so" \
            share/trapeze/page/index.html share/trapeze/page/main.js share/trapeze/page/plotly.min.js; do
  [ -e "$tree/$file" ] || fail "$file is not installed"
done
for deliverable in "$@"; do
  [ -e "$tree/$libdir/trapeze/$deliverable.so" ] || fail "the deliverable $deliverable is not installed"
done
grep -q 'Trapeze developers' "$tree/share/doc/trapeze/LICENSE" || fail "the licence names no copyright holder"
[ -z "$(find "$tree/include" -name BlockFrame.h)" ] || fail "the block frame is installed with the core"

exported=$(nm -D --defined-only "$tree/$libdir/libtrapeze.so" | awk '{print $3}' |
           grep -v -e '^trapeze_' -e '^TrapezeFailAllocationAfter$' -e '^TrapezeCountGrantedAllocations$' || true)
[ -z "$exported" ] || fail "the shared core exports more than the C API: $exported"

for binary in "$tree/bin/trapeze" "$tree/$libdir"/*.so "$tree/$libdir/trapeze"/*.so; do
  readelf -d "$binary" | grep -E 'R(UN)?PATH' | grep -v '\[\$ORIGIN[]/]' && fail "$binary has an absolute run path"
done

! readelf -d "$tree/bin/trapeze" | grep -q 'NEEDED.*libfmt' || fail "the host needs fmt's library to run"

objcopy -O binary --only-section=.rodata "$tree/bin/trapeze" "$tree.rodata"
! grep -qaF "$(cd "$build" && pwd)" "$tree.rodata" || fail "the host carries a path of the build"
rm -f "$tree.rodata"

mv "$tree" "$tree-moved"
trap 'mv "$tree-moved" "$tree"' EXIT
cd "$source/examples/mamdani"
"$tree-moved/bin/trapeze" run controller.json | cmp - controller.expected.csv ||
  fail "the moved tree's host does not give the example's expected output"
# the designer finds its page from its own place: it starts only with every file of the page
coproc designer { exec "$tree-moved/bin/trapeze" design controller.json --no-browser 2>&1; }
read -r address <&"${designer[0]}" || true
kill -TERM "$designer_PID" 2>/dev/null || true
wait "$designer_PID" || fail "the moved tree's designer did not end with status 0"
[[ $address == http://127.0.0.1:*/?token=* ]] || fail "the moved tree's designer does not start: $address"
"$tree-moved/bin/trapeze" --version | grep -qx 'trapeze [0-9]*\.[0-9]*\.[0-9]*' || fail "--version gives no version"
echo "install_tree: all checks passed"
