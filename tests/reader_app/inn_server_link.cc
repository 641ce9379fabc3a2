// The private INN of the transport's tests, shared rather than copied.
#include "tests/link/inn_server.cc"
