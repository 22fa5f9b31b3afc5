file(REMOVE_RECURSE
  "../deliverables/libtrapeze-platform.pdb"
  "../deliverables/libtrapeze-platform.so"
  "CMakeFiles/trapeze-platform.dir/mex.cpp.o"
  "CMakeFiles/trapeze-platform.dir/mex.cpp.o.d"
  "CMakeFiles/trapeze-platform.dir/mx.cpp.o"
  "CMakeFiles/trapeze-platform.dir/mx.cpp.o.d"
  "CMakeFiles/trapeze-platform.dir/simstruc.cpp.o"
  "CMakeFiles/trapeze-platform.dir/simstruc.cpp.o.d"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/trapeze-platform.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
