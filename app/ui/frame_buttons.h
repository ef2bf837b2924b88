// The title buttons' behaviour: which image each shows and what a click does. A button acts
// only when the left button was pressed on it and is released on it; leaving the frame (for
// the page or outside the window) forgets the press.
#pragma once

#include "frame_geometry.h"

namespace qv::ui {

enum class ButtonLook { Normal, Hot, Pressed };

enum class FrameAction { None, Close, Minimize, Drag };

class FrameButtons {
 public:
  enum Pressed { None = 0, Close = 1, Minimize = 2 };

  // Which buttons the frame has.
  FrameButtons(bool hasClose, bool hasMinimize) : hasClose_(hasClose), hasMinimize_(hasMinimize) {}

  FrameAction press(FrameHit hit);
  FrameAction release(FrameHit hit);
  // The pointer moved over the frame; leftDown: the left button is held.
  void move(FrameHit hit, bool leftDown);
  // The pointer left the frame.
  void leave();

  ButtonLook closeLook() const { return closeLook_; }
  ButtonLook minimizeLook() const { return minimizeLook_; }
  int pressed() const { return pressed_; }

 private:
  static ButtonLook lookFor(bool inside, bool leftDown, bool pressedHere, ButtonLook current);

  bool hasClose_;
  bool hasMinimize_;
  int pressed_ = None;
  ButtonLook closeLook_ = ButtonLook::Normal;
  ButtonLook minimizeLook_ = ButtonLook::Normal;
};

}  // namespace qv::ui
