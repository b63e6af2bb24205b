#ifndef QUORVANE_UI_WINDOW_LAYOUT_H_
#define QUORVANE_UI_WINDOW_LAYOUT_H_

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "ui/window_model.h"

namespace quorvane {

// The window's layout in twips (1/1440 inch; 15 make a pixel at 96 DPI),
// shared by its front ends. Each front end scales it to its screen.
struct TwipsRect {
  int left;
  int top;
  int width;
  int height;
};

inline constexpr const char* kWindowCaption = "Quorvane v1.0";
inline constexpr int kClientWidthTwips = 9090;
inline constexpr int kClientHeightTwips = 4950;

// Captions mark their access key with '&', as both toolkits read it.
inline constexpr const char* kGenerateCaption = "&Generate KIRN Input Files";
inline constexpr TwipsRect kGenerateTwips = {3000, 3840, 2655, 735};

// Each path box with its place, its browse button's name, place and tip,
// and the file dialog that button opens: its title and the type of file it
// offers first, before kAllFilesFilter.
struct BoxLayout {
  PathBoxId box;
  TwipsRect box_twips;
  const char* button_name;
  TwipsRect button_twips;
  const char* button_tip;
  const char* dialog_title;
  const char* file_filter;
};
inline constexpr const char* kAllFilesFilter = "All files (*)";
// In the order of the browse buttons' names.
inline constexpr BoxLayout kBoxLayouts[] = {
    {PathBoxId::kExistingDis, {240, 1680, 3615, 375}, "Command2", {3960, 1680, 495, 375},
     "Browse for the input .DIS file", "Open the input .DIS file", ".DIS files (*.dis)"},
    {PathBoxId::kExistingDat, {4560, 1680, 3615, 375}, "Command3", {8280, 1680, 495, 375},
     "Browse for the input .DAT file", "Open the input .DAT file", ".DAT files (*.dat)"},
    {PathBoxId::kNewDis, {240, 3000, 3615, 375}, "Command4", {3960, 3000, 495, 375},
     "Browse for the new .DIS file", "Save the new .DIS file as", ".DIS files (*.dis)"},
    {PathBoxId::kXmlExport, {2880, 720, 3615, 375}, "Command5", {6600, 720, 495, 375},
     "Browse for the Data.XML input file", "Open the Data.XML input file", "GIS export (*.xml)"},
    {PathBoxId::kNewDat, {4560, 3000, 3615, 375}, "Command6", {8280, 3000, 495, 375},
     "Browse for the new .DAT file", "Save the new .DAT file as", ".DAT files (*.dat)"},
};

// Each box's label, which names the box for screen readers and whose access
// key moves the focus to it.
struct LabelLayout {
  const char* name;
  const char* text;
  TwipsRect twips;
  PathBoxId box;
};
inline constexpr LabelLayout kLabelLayouts[] = {
    {"Label1", "Data.&XML Input File:", {3000, 360, 2175, 375}, PathBoxId::kXmlExport},
    {"Label2", "&Input .DIS File:", {240, 1320, 2055, 375}, PathBoxId::kExistingDis},
    {"Label3", "Input .D&AT File:", {4680, 1320, 2055, 375}, PathBoxId::kExistingDat},
    {"Label4", "&New .DIS File:", {240, 2640, 2295, 375}, PathBoxId::kNewDis},
    {"Label5", "New .DA&T File:", {4560, 2640, 2055, 375}, PathBoxId::kNewDat},
};

// A caption without its access key's mark, as it reads ("&&" is one '&').
inline std::string WithoutAccessKey(std::string_view caption) {
  std::string text;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&' && i + 1 < caption.size()) ++i;
    text += caption[i];
  }
  return text;
}

// A long run's progress: what it is doing in the free strip above the
// Generate button, how far it has got left of it, and Cancel right of it.
inline constexpr TwipsRect kRunStageTwips = {240, 3435, 8535, 330};
inline constexpr TwipsRect kRunProgressTwips = {240, 4020, 2640, 375};
inline constexpr const char* kCancelCaption = "&Cancel";
inline constexpr TwipsRect kCancelTwips = {5880, 3960, 1455, 495};

// The table's twips were drawn for the original 8-point dialog font; a
// larger font needs more room. A front end measures, in its font and at its
// screen's scale, what each caption and box text needs and the room the
// table gives it, both in pixels (or both in twips).
struct TextRoom {
  double needed;
  double room;
};
// The factor by which to enlarge every twips value of the table, window
// included, so that each text has its room: the largest need over room, and
// exactly 1 when all fit, so that the default fonts keep the table to the
// pixel.
inline double FontScale(std::span<const TextRoom> texts) {
  double scale = 1.0;
  for (const TextRoom& text : texts) {
    if (text.room > 0) scale = std::max(scale, text.needed / text.room);
  }
  return scale;
}
// `twips` enlarged by `scale`, rounded: still twips, for the front end's own
// conversion to pixels.
inline int ScaledTwips(int twips, double scale) {
  return scale == 1.0 ? twips : static_cast<int>(std::lround(twips * scale));
}
inline TwipsRect ScaledTwips(const TwipsRect& twips, double scale) {
  return {ScaledTwips(twips.left, scale), ScaledTwips(twips.top, scale),
          ScaledTwips(twips.width, scale), ScaledTwips(twips.height, scale)};
}

}  // namespace quorvane

#endif  // QUORVANE_UI_WINDOW_LAYOUT_H_
