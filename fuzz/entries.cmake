# The fuzz entry functions as a library, shared by the libFuzzer programs
# (fuzz/CMakeLists.txt, clang only) and the regression test that replays
# their kept inputs in every build (tests/fuzz_regressions).
include_guard(GLOBAL)

file(GLOB tavik_fuzz_entry_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/fuzz/*_entries.cc)
add_library(tavik_fuzz_entries STATIC
  ${tavik_fuzz_entry_sources}
  ${PROJECT_SOURCE_DIR}/fuzz/fuzz_support.cc
  ${PROJECT_SOURCE_DIR}/fuzz/scratch_base.cc)
target_link_libraries(tavik_fuzz_entries PUBLIC
  tavik_reader tavik_batch tavik_expire tavik_convert tavik_newsbase tavik_common tavik_platform tavik_terminal)
