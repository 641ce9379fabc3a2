#ifndef TAVIK_UI_COLOUR_SET_H_
#define TAVIK_UI_COLOUR_SET_H_

#include <cstdint>

namespace tavik {

// Eight PC attribute bytes, indexed by an object's colour index: 0 normal,
// 1 disabled, 2 focused, 3 focused and disabled, 4 highlighted, 5
// highlighted and disabled, 6 highlighted and focused, 7 all three.
struct ColorSet {
  uint8_t colors[8];
  uint8_t operator[](int index) const { return colors[index & 7]; }
};

// The three sets windows copy when they are built; the configuration file
// may replace them ("ColorDefault", "ColorAlert", "ColorHelp"), and a
// monochrome screen replaces them with the monochrome sets.
extern ColorSet ColorDefault;
extern ColorSet ColorAlert;
extern ColorSet ColorHelp;

extern const ColorSet kStandardColorDefault;
extern const ColorSet kStandardColorAlert;
extern const ColorSet kStandardColorHelp;
extern const ColorSet kMonochromeDefault;
extern const ColorSet kMonochromeAlert;

// Puts the monochrome sets in place of the three named sets.
void useMonochromeColorSets();

// Keeps the three named sets as they are when it is made and puts them back
// when it goes: what one run chose for itself (monochrome for "-m" or a
// terminal without colours) is not what the configuration file keeps.
class KeptColorSets {
 public:
  KeptColorSets() : default_(ColorDefault), alert_(ColorAlert), help_(ColorHelp) {}
  ~KeptColorSets() {
    ColorDefault = default_;
    ColorAlert = alert_;
    ColorHelp = help_;
  }
  KeptColorSets(const KeptColorSets&) = delete;
  KeptColorSets& operator=(const KeptColorSets&) = delete;

 private:
  ColorSet default_;
  ColorSet alert_;
  ColorSet help_;
};

}  // namespace tavik

#endif  // TAVIK_UI_COLOUR_SET_H_
