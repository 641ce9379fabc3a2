// The news-base fixture of the model tests, shared rather than copied.
#include "tests/reader/reader_fixture.cc"
