
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/fuzzycore/Allocation.cpp" "fuzzycore/CMakeFiles/fuzzycore.dir/Allocation.cpp.o" "gcc" "fuzzycore/CMakeFiles/fuzzycore.dir/Allocation.cpp.o.d"
  "/work/main/fuzzycore/Operators.cpp" "fuzzycore/CMakeFiles/fuzzycore.dir/Operators.cpp.o" "gcc" "fuzzycore/CMakeFiles/fuzzycore.dir/Operators.cpp.o.d"
  "/work/main/fuzzycore/Partition.cpp" "fuzzycore/CMakeFiles/fuzzycore.dir/Partition.cpp.o" "gcc" "fuzzycore/CMakeFiles/fuzzycore.dir/Partition.cpp.o.d"
  "/work/main/fuzzycore/Reporter.cpp" "fuzzycore/CMakeFiles/fuzzycore.dir/Reporter.cpp.o" "gcc" "fuzzycore/CMakeFiles/fuzzycore.dir/Reporter.cpp.o.d"
  "/work/main/fuzzycore/TextReader.cpp" "fuzzycore/CMakeFiles/fuzzycore.dir/TextReader.cpp.o" "gcc" "fuzzycore/CMakeFiles/fuzzycore.dir/TextReader.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
