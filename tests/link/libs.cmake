# The batch checks of the unbatcher's tests read the batches tavlink writes.
add_library(tavik_link_batch_check STATIC ${CMAKE_CURRENT_LIST_DIR}/../batch/news_base_check.cc)
target_link_libraries(tavik_link_batch_check PUBLIC tavik_test_support GTest::gtest)
target_compile_definitions(tavik_link_batch_check PRIVATE TAVIK_BINARY_DIR="${PROJECT_BINARY_DIR}")
set(TAVIK_TEST_LIBS tavik_link tavik_batch tavik_link_batch_check)
