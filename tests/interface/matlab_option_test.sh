#!/usr/bin/env bash
# Builds the eighteen deliverables with TRAPEZE_MATLAB against a folder laid out as a MATLAB
# installation whose headers and libraries are the stand-in's, so that the option's CMake
# (FindMatlab, matlab_add_mex, the frames on MATLAB's headers) stays whole where no MATLAB is.
# usage: matlab_option_test.sh SOURCE WORK PLATFORM.so CXX DELIVERABLE...
set -euo pipefail
source=$1 work=$2 platform=$3 cxx=$4
shift 4
root=$work/matlab-root
rm -rf "$work"
mkdir -p "$root/bin/glnxa64" "$root/extern/include" "$root/extern/lib/glnxa64" "$root/simulink/include"
cp "$source"/platform/{mex.h,matrix.h,tmwtypes.h} "$root/extern/include/"
cp "$source"/platform/{simstruc.h,simulink.c,sfunction.h} "$root/simulink/include/"
cp "$platform" "$root/bin/glnxa64/libmx.so"
cp "$platform" "$root/bin/glnxa64/libmex.so"
printf '#!/bin/sh\necho mexa64\n' > "$root/bin/mexext" && chmod +x "$root/bin/mexext"
echo 'MEX { global: mexFunction; local: *; };' > "$root/extern/lib/glnxa64/mexFunction.map"
echo '<version>9.3.0.1</version>' > "$root/VersionInfo.xml"

cmake -S "$source" -B "$work/build" -DCMAKE_CXX_COMPILER="$cxx" -DTRAPEZE_MATLAB=ON -DMatlab_ROOT_DIR="$root" > "$work/configure.log"
cmake --build "$work/build" -j 2 > "$work/build.log" 2>&1 || { tail -20 "$work/build.log"; exit 1; }
for deliverable in "$@"; do
  [ -e "$work/build/deliverables/$deliverable.mexa64" ] || { echo "matlab option: no $deliverable.mexa64"; exit 1; }
done
echo "matlab option: all $# deliverables built"
