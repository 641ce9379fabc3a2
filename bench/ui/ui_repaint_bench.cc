// Repainting a full screen of ten overlapping framed windows through the
// in-memory terminal.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/terminal_memory.h"
#include "ui/application.h"
#include "ui/cluster.h"
#include "ui/framed_window.h"
#include "ui/text.h"

namespace tavik {
namespace {

void BM_RepaintTenOverlappingWindows(benchmark::State& state) {
  MemoryTerminal term(80, 25);
  useTerminalDevices(&term, &term);
  {
    // This block ends before the devices are reset, so the application is destroyed while term is
    // still installed.
    Application app;
    Window* desktop = new Window(0, 0, 79, 24, nullptr, ColorDefault, "Desktop");
    app.add(desktop);
    for (int i = 0; i < 10; ++i) {
      VCluster* content = new VCluster({new Text("A line of text in a window"),
                                        new Text("and another one below it"),
                                        new Text("third"), new Text("fourth line")},
                                       "Lines", kAlignHExpand | kAlignTop);
      FramedWindow* w = new FramedWindow(content, "Window " + std::to_string(i));
      // moveBy takes a distance, so the present corner is subtracted: window i gets its corner at
      // column 5i, row 2i, and window 9 lands at 45, 18.
      w->moveBy(i * 5 - w->bounds.left, i * 2 - w->bounds.top);
      app.add(w);
    }
    for (auto _ : state) {
      // Marks the desktop and all ten windows dirty; without this a later pass would find nothing
      // to paint.
      for (int i = 0; i < app.windows.count(); ++i) app.windows.at(i)->setcFlag(kControlDirty);
      while (Window* w = app.nextDirtyWindow()) w->paint();
      benchmark::DoNotOptimize(term.cells());
    }
  }
  useTerminalDevices(nullptr, nullptr);
}
// The five repetitions are listed singly as well as in the aggregates, to which min and max are
// added.
BENCHMARK(BM_RepaintTenOverlappingWindows)->Unit(benchmark::kMicrosecond)->Repetitions(5)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
    ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });

}  // namespace
}  // namespace tavik

BENCHMARK_MAIN();
