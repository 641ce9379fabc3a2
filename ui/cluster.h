#ifndef TAVIK_UI_CLUSTER_H_
#define TAVIK_UI_CLUSTER_H_

#include <cstdint>
#include <initializer_list>
#include <string>

#include "ui/group.h"

namespace tavik {

// Bit 6 of the alignment or frame word given to a cluster makes it a tab
// stop; it is not stored.
constexpr uint16_t kClusterTabStop = 0x40;

// A group that lays its children out in a column (VCluster) or a row
// (HCluster), optionally inside a frame with its name as title. The arrow
// keys of its direction move the focus between its members.
class Cluster : public Group {
 public:
  Cluster(std::string name, uint16_t alignment, uint16_t frame, bool vertical);

  void setWidth(int w) override;
  void setHeight(int h) override;
  int minWidth() override;
  int minHeight() override;
  int maxWidth() override;
  int maxHeight() override;
  void draw(const Rectangle& r) override;
  int keypress(KeyboardEvent& event) override;
  void arrange() override;
  void arrange(bool force);
  // Adds the alignment rules and the frame style.
  std::string describe(const char* label = nullptr) override;

  uint16_t alignment;
  uint16_t frame;

 private:
  // Sizes along and across the cluster's direction.
  int sumOf(bool max);
  int largestOf(bool max);
  int border() const { return frame != 0 ? 2 : 0; }

  bool vertical_;
  bool arranging_ = false;
};

class VCluster : public Cluster {
 public:
  VCluster(std::initializer_list<VObject*> children, std::string name = "VCluster",
           uint16_t alignment = 0, uint16_t frame = 0);
};

class HCluster : public Cluster {
 public:
  HCluster(std::initializer_list<VObject*> children, std::string name = "HCluster",
           uint16_t alignment = 0, uint16_t frame = 0);
};

}  // namespace tavik

#endif  // TAVIK_UI_CLUSTER_H_
