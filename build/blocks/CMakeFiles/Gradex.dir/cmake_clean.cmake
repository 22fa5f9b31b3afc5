file(REMOVE_RECURSE
  "../deliverables/Gradex.pdb"
  "../deliverables/Gradex.so"
  "CMakeFiles/Gradex.dir/fuzzification/Gradex/Gradex.cpp.o"
  "CMakeFiles/Gradex.dir/fuzzification/Gradex/Gradex.cpp.o.d"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/Gradex.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
