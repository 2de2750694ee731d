#pragma once
// One piece of tunnel: its geometry lies forward of its origin, over `length` metres along z.
#include <string_view>

#include "platform/core/component.h"

namespace Varnel::Kestrune {

class LevelBlock : public engine::ComponentOf<LevelBlock> {
 public:
  // Measured by CalcBounds on the prepared template; copies carry the measured value.
  float length = 50.0f;
  // When the wall's tube runs the whole length with nothing else in it: the radii that bound its
  // ends (its corners) and its wall (its flats). 0: the block is open somewhere (a pipe, a gap).
  float tubeRadius = 0.0f;
  float tubeInnerRadius = 0.0f;
  // Which prepared template this block was copied from (every copy carries its template's): what
  // is worked out once for a template serves all its copies. 0: not from a section's pool.
  int templateId = 0;

  [[nodiscard]] float BlockLength() const { return length; }
  // The z extent of every mesh part of the block, from two transformed corners of each part's box.
  void CalcBounds();

  [[nodiscard]] std::string_view typeName() const override { return "LevelBlock"; }
};

}  // namespace Varnel::Kestrune
