/*
 * Writes a trace frame as one line of text: function, object address, file and line.
 */
#include "common/trace_frame.h"

namespace tavik {

void TraceFrame::print(DiagnosticStream& stream) const {
  stream.format("Function %s@%p in file %s at line %u\n", function().c_str(),
                static_cast<const void*>(this), file_.c_str(), static_cast<unsigned>(line_));
}

}  // namespace tavik
