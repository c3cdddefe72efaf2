#pragma once
// What the content action dispatcher asks of a page's button group while a scenario loads. The
// group component implements it; the dispatcher finds it behind the group's handle, so the content
// actions need not link the button views.

class ContentButtonGroup {
 public:
  virtual ~ContentButtonGroup() = default;
  // `failed` has no effect; kept because callers pass it.
  virtual void SetLoadingState(bool loading, bool failed) = 0;
  // 0 to 1 on the model button's step indicator.
  virtual void SetContentLoadingProgressState(float progress) = 0;
  virtual void SetLoadLocalAnimation() = 0;
  virtual void SetLoadingFailedAnimation() = 0;
};
