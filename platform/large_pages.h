#pragma once

#include <cstddef>

namespace tavik {

// Asks the system to back the whole large pages inside [data, data + size)
// with large pages where it can: a big table read at random then needs far
// fewer page faults and address translations. Only advice; nothing changes
// when the system declines.
void adviseLargePages(void* data, std::size_t size);

}  // namespace tavik
