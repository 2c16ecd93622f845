/*
 * Keeps the state of a control that has no window: bounds, text, list items and a bar's position.
 * A list holds a current index beside one selection flag per item; SetItems resets both together,
 * and SetItemIndex brings the flags in line with the index when only one choice is allowed.
 */
#include "htmlview/forms/form_widget.h"

#include <algorithm>

namespace tidewell::htmlview {

TPlainFormWidget::TPlainFormWidget(TFormWidgetKind kind) : FKind(kind) {
  // The usual heights of the platform's controls.
  switch (kind) {
    case fwEdit:
    case fwCombo:
      FHeight = 21;
      break;
    case fwButton:
      FHeight = 25;
      FWidth = 75;
      break;
    default:
      break;
  }
}

void TPlainFormWidget::SetBounds(int left, int top, int width, int height) {
  FLeft = left;
  FTop = top;
  FWidth = width;
  FHeight = height;
}

void TPlainFormWidget::SetMultiSelect(bool value) {
  MultiSelect = value;
}

// The maximum length holds what a user types; a text given by the page or restored is kept whole.
void TPlainFormWidget::SetText(const std::u16string& value) {
  FText = value;
}

std::vector<std::u16string> TextLines(const std::u16string& text) {
  std::vector<std::u16string> lines;
  std::u16string line;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\r' || c == u'\n') {
      lines.push_back(line);
      line.clear();
      // CR LF is one break: stepping over the LF keeps a text of two lines from gaining an empty
      // one between them.
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    } else {
      line.push_back(c);
    }
  }
  // After a final break the line is empty and is not added, but an empty text still gives one
  // empty line.
  if (!line.empty() || lines.empty()) lines.push_back(line);
  return lines;
}

std::vector<std::u16string> TPlainFormWidget::DisplayLines() const {
  // Without a window there are no soft breaks: the lines are the text's own.
  return TextLines(FText);
}

void TPlainFormWidget::SetItems(const std::vector<std::u16string>& items) {
  FItems = items;
  FSelected.assign(items.size(), false);
  FItemIndex = -1;
}

std::u16string TPlainFormWidget::ItemText(int index) const {
  return index >= 0 && index < ItemCount() ? FItems[static_cast<size_t>(index)] : std::u16string();
}

void TPlainFormWidget::SetItemIndex(int index) {
  FItemIndex = index >= 0 && index < ItemCount() ? index : -1;
  // In a multiple list the index moves alone and the chosen rows stay as they were.
  if (!MultiSelect) {
    std::fill(FSelected.begin(), FSelected.end(), false);
    if (FItemIndex >= 0) FSelected[static_cast<size_t>(FItemIndex)] = true;
  }
}

bool TPlainFormWidget::Selected(int index) const {
  return index >= 0 && index < ItemCount() && FSelected[static_cast<size_t>(index)];
}

void TPlainFormWidget::SetSelected(int index, bool value) {
  if (index < 0 || index >= ItemCount()) return;
  if (!MultiSelect && value) {
    // A single choice must also drop the previous row's flag and move the index.
    SetItemIndex(index);
    return;
  }
  FSelected[static_cast<size_t>(index)] = value;
}

void TPlainFormWidget::SetRange(int minimum, int maximum) {
  FMin = minimum;
  FMax = maximum;
  // std::clamp needs an upper bound not below the lower one: a range of 5 .. 2 is clamped as 5 ..
  // 5, so the position becomes 5.
  FPosition = std::clamp(FPosition, FMin, std::max(FMin, FMax));
}

void TPlainFormWidget::SetPosition(int value) {
  FPosition = std::clamp(value, FMin, std::max(FMin, FMax));
}

}  // namespace tidewell::htmlview
