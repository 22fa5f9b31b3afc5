file(REMOVE_RECURSE
  "CMakeFiles/fuzzycore.dir/Allocation.cpp.o"
  "CMakeFiles/fuzzycore.dir/Allocation.cpp.o.d"
  "CMakeFiles/fuzzycore.dir/Operators.cpp.o"
  "CMakeFiles/fuzzycore.dir/Operators.cpp.o.d"
  "CMakeFiles/fuzzycore.dir/Partition.cpp.o"
  "CMakeFiles/fuzzycore.dir/Partition.cpp.o.d"
  "CMakeFiles/fuzzycore.dir/Reporter.cpp.o"
  "CMakeFiles/fuzzycore.dir/Reporter.cpp.o.d"
  "CMakeFiles/fuzzycore.dir/TextReader.cpp.o"
  "CMakeFiles/fuzzycore.dir/TextReader.cpp.o.d"
  "libfuzzycore.a"
  "libfuzzycore.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/fuzzycore.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
