file(REMOVE_RECURSE
  "CMakeFiles/blockframe.dir/BlockFrame.cpp.o"
  "CMakeFiles/blockframe.dir/BlockFrame.cpp.o.d"
  "libblockframe.a"
  "libblockframe.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/blockframe.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
