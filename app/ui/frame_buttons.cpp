#include "frame_buttons.h"

namespace qv::ui {

FrameAction FrameButtons::press(FrameHit hit) {
  pressed_ = None;
  if (hasClose_ && hit == FrameHit::CloseButton) {
    pressed_ = Close;
    closeLook_ = ButtonLook::Pressed;
    return FrameAction::None;
  }
  if (hasMinimize_ && hit == FrameHit::MinimizeButton) {
    pressed_ = Minimize;
    minimizeLook_ = ButtonLook::Pressed;
    return FrameAction::None;
  }
  return hit == FrameHit::Caption ? FrameAction::Drag : FrameAction::None;
}

FrameAction FrameButtons::release(FrameHit hit) {
  if (hasClose_ && hit == FrameHit::CloseButton && pressed_ == Close) return FrameAction::Close;
  if (hasMinimize_ && hit == FrameHit::MinimizeButton && pressed_ == Minimize) return FrameAction::Minimize;
  return FrameAction::None;
}

ButtonLook FrameButtons::lookFor(bool inside, bool leftDown, bool pressedHere, ButtonLook current) {
  if (!inside) return ButtonLook::Normal;
  if (!leftDown) return ButtonLook::Hot;
  return pressedHere ? ButtonLook::Pressed : current;  // held down for something else: leave it
}

void FrameButtons::move(FrameHit hit, bool leftDown) {
  if (hasClose_) closeLook_ = lookFor(hit == FrameHit::CloseButton, leftDown, pressed_ == Close, closeLook_);
  if (hasMinimize_)
    minimizeLook_ = lookFor(hit == FrameHit::MinimizeButton, leftDown, pressed_ == Minimize, minimizeLook_);
}

void FrameButtons::leave() {
  pressed_ = None;
  closeLook_ = ButtonLook::Normal;
  minimizeLook_ = ButtonLook::Normal;
}

}  // namespace qv::ui
