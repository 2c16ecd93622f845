#include "graphics/controls/ui/vg_control_common.h"

namespace tidewell {

void RegisterControlCommonClasses() {
  using S = TVgSizeConstraints;
  RegisterVgClass<S>("TSizeConstraints", "TPersistent")
      .Ordinal(
          "MaxHeight", tkInteger, "TConstraintSize", [](const S& o) { return o.MaxHeight; },
          [](auto& o, std::int32_t v) { o.MaxHeight = v; })
      .Ordinal(
          "MaxWidth", tkInteger, "TConstraintSize", [](const S& o) { return o.MaxWidth; },
          [](auto& o, std::int32_t v) { o.MaxWidth = v; })
      .Ordinal(
          "MinHeight", tkInteger, "TConstraintSize", [](const S& o) { return o.MinHeight; },
          [](auto& o, std::int32_t v) { o.MinHeight = v; })
      .Ordinal(
          "MinWidth", tkInteger, "TConstraintSize", [](const S& o) { return o.MinWidth; },
          [](auto& o, std::int32_t v) { o.MinWidth = v; });
  using P = TVgPadding;
  RegisterVgClass<P>("TPadding", "TPersistent")
      .Ordinal(
          "Left", tkInteger, "Integer", [](const P& o) { return o.Left; }, [](auto& o, std::int32_t v) { o.Left = v; })
      .Ordinal(
          "Top", tkInteger, "Integer", [](const P& o) { return o.Top; }, [](auto& o, std::int32_t v) { o.Top = v; })
      .Ordinal(
          "Right", tkInteger, "Integer", [](const P& o) { return o.Right; },
          [](auto& o, std::int32_t v) { o.Right = v; })
      .Ordinal(
          "Bottom", tkInteger, "Integer", [](const P& o) { return o.Bottom; },
          [](auto& o, std::int32_t v) { o.Bottom = v; });
}

std::string_view ControlEventTypeName(std::string_view AEvent) {
  static const std::map<std::string_view, std::string_view, std::less<>> types = {
      {"OnMouseUp", "TMouseEvent"},       {"OnMouseDown", "TMouseEvent"},
      {"OnMouseMove", "TMouseMoveEvent"}, {"OnMouseActivate", "TMouseActivateEvent"},
      {"OnDragDrop", "TDragDropEvent"},   {"OnDragOver", "TDragOverEvent"},
      {"OnStartDrag", "TStartDragEvent"}, {"OnEndDrag", "TEndDragEvent"},
      {"OnEndDock", "TEndDragEvent"},     {"OnStartDock", "TStartDockEvent"},
      {"OnDockDrop", "TDockDropEvent"},   {"OnDockOver", "TDockOverEvent"},
      {"OnUnDock", "TUnDockEvent"},       {"OnGetSiteInfo", "TGetSiteInfoEvent"},
      {"OnCanResize", "TCanResizeEvent"}, {"OnContextPopup", "TContextPopupEvent"},
      {"OnKeyDown", "TKeyEvent"},         {"OnKeyUp", "TKeyEvent"},
      {"OnKeyPress", "TKeyPressEvent"},   {"OnGesture", "TGestureEvent"},
  };
  const auto it = types.find(AEvent);
  return it == types.end() ? std::string_view("TNotifyEvent") : it->second;
}

}  // namespace tidewell
